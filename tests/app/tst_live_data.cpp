#include "AppHarness.h"

#include "live/LiveDataMixin.h"
#include "services/LiveDataCoordinator.h"

#include <QPointer>

// The screen hook of the live refresh, on the application's coordinator.
namespace {

// A data screen's state in miniature: records every refresh and whether it was silent.
class ProbeScreenState : public QObject, public LiveDataMixin {
public:
    explicit ProbeScreenState(QString name, QStringList* journal = nullptr)
        : m_name(std::move(name)), m_journal(journal) {}
    void onLiveRefresh(bool silent = false) override {
        refreshes << silent;
        if (m_journal)
            *m_journal << m_name;
    }
    // What the screen does once it is in place: attach, then its first, non-silent load.
    void start() {
        attachLiveData(this);
        onLiveRefresh();
    }
    QList<bool> refreshes;

private:
    QString m_name;
    QStringList* m_journal;
};

} // namespace

class TestLiveData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // The first load is not silent; every signal after it is.
    void tickReloadsSilently() {
        apptest::Providers providers(nullptr, {}, true, 30);
        ProbeScreenState screen(QStringLiteral("agenda"));
        screen.start();
        QCOMPARE(screen.refreshes, QList<bool>{false});
        QVERIFY(QTest::qWaitFor([&] { return screen.refreshes.size() >= 3; }, 2000));
        QCOMPARE(screen.refreshes.mid(1), QList<bool>(screen.refreshes.size() - 1, true));
    }

    // Attachment happens once, however often dependencies change.
    void attachesOnce() {
        apptest::Providers providers;
        ProbeScreenState screen(QStringLiteral("agenda"));
        screen.attachLiveData(&screen);
        screen.attachLiveData(&screen);
        QVERIFY(screen.isLiveDataAttached());
        providers->liveData()->bump();
        QCOMPARE(screen.refreshes.size(), 1);
    }

    // A screen that changed data bumps: every attached screen reloads, itself too, in the order
    // they attached; a screen not attached yet cannot bump.
    void bumpReachesEveryAttachedScreenInOrder() {
        apptest::Providers providers;
        QStringList journal;
        ProbeScreenState home(QStringLiteral("home"), &journal);
        ProbeScreenState agenda(QStringLiteral("agenda"), &journal);
        ProbeScreenState idle(QStringLiteral("idle"), &journal);
        home.attachLiveData(&home);
        agenda.attachLiveData(&agenda);
        idle.bumpLiveData();
        QVERIFY(journal.isEmpty());
        agenda.bumpLiveData();
        QCOMPARE(journal, (QStringList{"home", "agenda"}));
    }

    // A disposed screen no longer listens.
    void detachesWhenDisposed() {
        apptest::Providers providers;
        QStringList journal;
        auto* gone = new ProbeScreenState(QStringLiteral("gone"), &journal);
        ProbeScreenState stays(QStringLiteral("stays"), &journal);
        gone->attachLiveData(gone);
        stays.attachLiveData(&stays);
        delete gone;
        providers->liveData()->bump();
        QCOMPARE(journal, QStringList{"stays"});
    }

    // While inactive, ticks and bumps are dropped, not queued; becoming active signals at once.
    void inactiveDropsSignals() {
        apptest::Providers providers(nullptr, {}, true, 25);
        ProbeScreenState screen(QStringLiteral("caja"));
        screen.attachLiveData(&screen);
        providers->liveData()->setActive(false);
        screen.bumpLiveData();
        QTest::qWait(150);
        QCOMPARE(screen.refreshes.size(), 0);
        providers->liveData()->setActive(true);
        QCOMPARE(screen.refreshes.size(), 1);
    }

    // Disposal of the coordinator (at the end of the run) stops the ticker and releases listeners.
    void disposeStopsEverything() {
        apptest::Providers providers(nullptr, {}, true, 20);
        ProbeScreenState screen(QStringLiteral("pacientes"));
        screen.attachLiveData(&screen);
        providers->liveData()->dispose();
        providers->liveData()->bump();
        QTest::qWait(100);
        QCOMPARE(screen.refreshes.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLiveData)
#include "tst_live_data.moc"
