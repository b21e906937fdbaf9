#include "platform/StartupProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QTextStream>

#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "sanvira.startup", QtWarningMsg)

#include <chrono>
#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace {

double nowRealtimeNs() {
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

// Started while static objects are built, just after the process started: the fallback where
// the system does not tell the process's start time.
const QElapsedTimer& sinceStaticInit() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
[[maybe_unused]] const bool g_startTimer = sinceStaticInit().isValid();

// Process start from /proc (clock ticks since boot) against the boot-time clock.
double procStartAgoMs() {
#ifndef Q_OS_LINUX
    return double(sinceStaticInit().nsecsElapsed()) / 1e6;
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Field 22, counted after the command name in parentheses (which may hold spaces).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return 0;
    const double startTicks = fields.at(19).toDouble();
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double bootMs = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6;
    return bootMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
#endif
}

} // namespace

StartupProbe::StartupProbe(QQuickWindow* window, bool quitAfterFirstFrame)
    : QObject(window), m_window(window), m_quit(quitAfterFirstFrame) {
    connect(window, SIGNAL(pageShown(QString)), this, SLOT(onPageShown()));
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_windowFrameMs > 0)
                return;
            m_windowFrameMs = msSinceStart();
            mark("first frame of the window");
        },
        Qt::QueuedConnection);
    // Without a stored session the login may be in place already.
    if (!window->property("shownRoute").toString().isEmpty())
        onPageShown();
}

void StartupProbe::mark(const char* step) {
    if (lcStartup().isDebugEnabled())
        qCDebug(lcStartup).noquote() << QString::number(msSinceStart(), 'f', 1) << "ms" << step;
}

void StartupProbe::onPageShown() {
    if (m_pageShown)
        return;
    m_pageShown = true;
    mark("first page in the scene");
    // The page is in the scene; the next frame that is swapped shows it.
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_firstFrameMs > 0)
                return;
            m_firstFrameMs = msSinceStart();
            mark("first frame of the first page");
            m_rssMb = residentMb();
            if (m_quit)
                saveMemoryMap();
            if (m_quit)
                QTextStream(stdout) << "first-frame-ms=" << QString::number(m_firstFrameMs, 'f', 1)
                                    << " rss-mb=" << QString::number(m_rssMb, 'f', 1)
                                    << " window-frame-ms=" << QString::number(m_windowFrameMs, 'f', 1)
                                    << Qt::endl;
            Q_EMIT firstFrame();
            if (m_quit)
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    m_window->update();
}

double StartupProbe::msSinceStart() {
    bool ok = false;
    const double startNs = qEnvironmentVariable("SANVIRA_START_NS").toDouble(&ok);
    if (ok && startNs > 0)
        return (nowRealtimeNs() - startNs) / 1e6;
    return procStartAgoMs();
}

void StartupProbe::saveMemoryMap() {
    // For the start-up benchmark: what each library and heap holds at the first frame, summed
    // by the script. Only where it is asked to, and only mappings (no data of the user's).
    const QString path = qEnvironmentVariable("SANVIRA_STARTUP_SMAPS");
    if (path.isEmpty())
        return;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QFile out(path);
    if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(smaps.readAll());
}

double StartupProbe::residentMb() {
    // Linux only; elsewhere the benchmark reads the process's memory itself. /proc files report
    // no size, so the whole text is read at once.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
