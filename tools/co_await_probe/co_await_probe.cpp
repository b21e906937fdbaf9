// Which temporaries may stand in a statement that contains a co_await, with the g++ the project
// builds with (Debian 12: 12.2). Not part of the build: run it by hand after a compiler change.
//
//   g++ -std=c++20 -g -O2 -fsanitize=address co_await_probe.cpp -o probe \
//       $(pkg-config --cflags --libs Qt6Core) -I/usr/include/qcoro6/qcoro -I/usr/include/qcoro6 -lQCoro6Core
//   for c in $(./probe --list); do ASAN_OPTIONS=detect_leaks=0 ./probe $c; done
//
// Each case runs alone (a fault aborts under AddressSanitizer). A probe type counts constructions
// and destructions; "FAULT" or an AddressSanitizer report means a temporary was destroyed twice.
// With -DINITIALIZER_LISTS the two cases that do not compile are added.
//
// Found with 12.2 (at -O0 and -O2), see docs/architecture.md, "Coroutines and GCC 12":
//   fault  aggregate-arg, aggregate-elsewhere, aggregate-awaiter, lambda-arg, conditional
//   error  initializer-list-arg, initializer-list-elsewhere ("array used as initializer")
//   ok     everything else below
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace {

int g_made = 0, g_gone = 0, g_twice = 0;
std::set<const void*> g_live;
struct Probe {
    int v;
    Probe(int x = 7) : v(x) {
        ++g_made;
        g_live.insert(this);
    }
    Probe(const Probe& o) : v(o.v) {
        ++g_made;
        g_live.insert(this);
    }
    ~Probe() {
        if (!g_live.erase(this))
            ++g_twice;
        ++g_gone;
    }
};
struct Pair { // an aggregate
    Probe probe;
    int n;
};
struct Named { // an aggregate of Qt values
    QString name;
};
struct Holder { // not an aggregate
    Probe probe;
    explicit Holder(Probe p) : probe(p) {}
};
struct AggregateAwaiter {
    Probe probe;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    int await_resume() const { return probe.v; }
};
struct ClassAwaiter {
    Probe probe;
    explicit ClassAwaiter(Probe p) : probe(p) {}
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    int await_resume() const { return probe.v; }
};

QString heap(int n) {
    return QString(n, QLatin1Char('x'));
}
QCoro::Task<> later(int ms = 1) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}
QCoro::Task<int> takeProbe(Probe p) {
    co_await later();
    co_return p.v;
}
QCoro::Task<int> takeHolder(Holder h) {
    co_await later();
    co_return h.probe.v;
}
QCoro::Task<int> takePair(Pair p) {
    co_await later();
    co_return p.probe.v + p.n;
}
QCoro::Task<int> takeNamed(Named n) {
    co_await later();
    co_return int(n.name.size());
}
QCoro::Task<int> takeString(QString s) {
    co_await later();
    co_return int(s.size());
}
QCoro::Task<int> takeList(QStringList l) {
    co_await later();
    co_return int(l.size());
}
template <typename F> QCoro::Task<int> call(F f) {
    co_await later();
    co_return f();
}
QCoro::Task<int> number(int n) {
    co_await later();
    co_return n;
}
QCoro::Task<QString> text(int n) {
    co_await later();
    co_return heap(n);
}

const char* const kCases[] = {
    "class-arg",
    "qstring-arg",
    "qstringliteral-arg",
    "qstring-concat-arg",
    "class-elsewhere",
    "class-awaiter",
    "result-in-expression",
    "two-awaits",
    "conditional-trivial",
    "aggregate-from-function",
    "local-then-await",
    "empty-braces-arg",
    "aggregate-arg",
    "aggregate-elsewhere",
    "aggregate-awaiter",
    "lambda-arg",
    "conditional",
#ifdef INITIALIZER_LISTS
    "initializer-list-arg",
    "initializer-list-elsewhere",
#endif
};

QCoro::Task<> run(QString c) {
    int r = 0;
    const bool yes = !c.isEmpty(); // not a constant: a constant condition would be folded away
    if (c == u"class-arg")
        r = co_await takeHolder(Holder(Probe(3)));
    else if (c == u"qstring-arg")
        r = co_await takeString(heap(40));
    else if (c == u"qstringliteral-arg")
        r = co_await takeString(QStringLiteral("abc"));
    else if (c == u"qstring-concat-arg")
        r = co_await takeString(heap(10) + QStringLiteral("de"));
    else if (c == u"class-elsewhere")
        r = Probe(2).v + co_await number(40);
    else if (c == u"class-awaiter")
        r = co_await ClassAwaiter(Probe(9));
    else if (c == u"result-in-expression")
        r = int((co_await text(6)).size());
    else if (c == u"two-awaits")
        r = co_await takeString(heap(1)) + co_await takeString(heap(2));
    else if (c == u"conditional-trivial")
        r = yes ? co_await number(11) : co_await number(12);
    else if (c == u"aggregate-from-function")
        r = co_await takeNamed([] { return Named{heap(7)}; }());
    else if (c == u"local-then-await") {
        Named named{heap(7)};
        r = co_await takeNamed(std::move(named));
    } else if (c == u"empty-braces-arg")
        r = co_await takeList({}); // default-constructed, not a list
    else if (c == u"aggregate-arg")
        r = co_await takeNamed(Named{heap(7)});
    else if (c == u"aggregate-elsewhere")
        r = Pair{Probe(1), 2}.n + co_await number(1);
    else if (c == u"aggregate-awaiter")
        r = co_await AggregateAwaiter{Probe(9)};
    else if (c == u"lambda-arg") {
        const QString s = heap(5);
        r = co_await call([s] { return int(s.size()); });
    } else if (c == u"conditional") {
        const QString s = yes ? heap(3) : co_await text(21); // faults whichever arm runs
        r = int(s.size());
    }
#ifdef INITIALIZER_LISTS
    else if (c == u"initializer-list-arg")
        r = co_await takeList({"a", "b"});
    else if (c == u"initializer-list-elsewhere")
        r = int(QStringList{heap(1)}.size()) + co_await number(1);
#endif
    co_await later(30); // finished frames go
    std::printf("%-26s made=%d gone=%d twice=%d %s\n", qPrintable(c), g_made, g_gone, g_twice,
                g_made == g_gone && g_twice == 0 ? "ok" : "FAULT");
    Q_UNUSED(r);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 1 && !std::strcmp(argv[1], "--list")) {
        for (const char* c : kCases)
            std::printf("%s\n", c);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QString c = QString::fromLatin1(argc > 1 ? argv[1] : "");
    QTimer::singleShot(0, [c] { run(c); });
    return app.exec();
}
