#pragma once

#include <QObject>

class QQuickWindow;

// Measures the start-up: the time from process start to the first frame that shows the first
// page (the login or the workspace, not the neutral page shown while the session is restored),
// and the resident memory then. The start is SANVIRA_START_NS (wall-clock nanoseconds, set by the
// benchmark just before it starts the process) when given, otherwise the process's start time.
class StartupProbe : public QObject {
    Q_OBJECT
public:
    // Watches the window: its root's pageShown(route) signal, then the next frame.
    StartupProbe(QQuickWindow* window, bool quitAfterFirstFrame);

    double firstFrameMs() const { return m_firstFrameMs; }
    // The window's very first frame (the neutral page while the session is restored).
    double windowFrameMs() const { return m_windowFrameMs; }
    double rssMb() const { return m_rssMb; }

    // Milliseconds since the process started.
    static double msSinceStart();
    // Logs a step of the start-up with its time (category "sanvira.startup", debug level).
    static void mark(const char* step);
    // The resident set size in MiB (0 where unknown).
    static double residentMb();
    // Copies /proc/self/smaps to $SANVIRA_STARTUP_SMAPS when set (the start-up benchmark).
    static void saveMemoryMap();

Q_SIGNALS:
    void firstFrame();

private Q_SLOTS:
    void onPageShown();

private:
    QQuickWindow* m_window;
    bool m_quit;
    bool m_pageShown = false;
    double m_firstFrameMs = 0;
    double m_windowFrameMs = 0;
    double m_rssMb = 0;
};
