#include "AppHarness.h"

#include "Await.h"
#include "net/Errors.h"
#include "screen/Opened.h"
#include "screen/ScreenState.h"
#include "screen/StillShown.h"
#include "services/LiveDataCoordinator.h"
#include "ui/ScriptedUi.h"

#include <QPointer>
#include <QSignalSpy>

// The screen base's load rules: when a screen reads its data again and where a failure shows.
namespace {

// A screen whose data is a number; each load answers the next reply in `replies` ("" fails with
// that text as the backend's error).
class CountingScreen : public ScreenState {
public:
    CountingScreen(Refresh refresh, LoadFailure failure) : ScreenState(nullptr, refresh, failure) {}

    QCoro::Task<> _load(bool silent = false) override {
        loads << silent;
        std::optional<int> value = co_await runLoad(silent, answer());
        if (value)
            data = *value;
    }
    QCoro::Task<bool> change(bool succeeds, QString done = {}) {
        co_return co_await runChange(changeTask(succeeds), std::move(done));
    }

    QList<bool> loads;
    int data = 0;
    bool failNext = false;

private:
    QCoro::Task<int> answer() {
        if (failNext)
            throw ApiException(QStringLiteral("Base de datos no disponible"));
        co_return data + 1;
    }
    static QCoro::Task<int> changeTask(bool succeeds) {
        if (!succeeds)
            throw ApiException(QStringLiteral("No se pudo guardar"));
        co_return 1;
    }
};

} // namespace

class TestScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // Live ticks reload a live screen silently and never one refreshed on request.
    void ticksReachOnlyLiveScreens_data() {
        QTest::addColumn<int>("refresh");
        QTest::addColumn<QList<bool>>("loads");
        QTest::newRow("live") << int(ScreenState::Refresh::live) << QList<bool>{false, true};
        QTest::newRow("on request") << int(ScreenState::Refresh::onRequest) << QList<bool>{false};
    }
    void ticksReachOnlyLiveScreens() {
        QFETCH(int, refresh);
        QFETCH(QList<bool>, loads);
        apptest::Providers providers;
        CountingScreen screen{ScreenState::Refresh(refresh), ScreenState::LoadFailure::message};
        screen.start();
        providers->liveData()->bump();
        QCOMPARE(screen.loads, loads);
        // Pulling always loads, visibly.
        screen.refresh();
        QCOMPARE(screen.loads.last(), false);
    }

    // Where each kind of load says that it failed, and what stays shown.
    void failuresShowWhereTheScreenSays_data() {
        QTest::addColumn<int>("refresh");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("loadError");
        const int live = int(ScreenState::Refresh::live);
        const int onRequest = int(ScreenState::Refresh::onRequest);
        const int message = int(ScreenState::LoadFailure::message);
        const int inView = int(ScreenState::LoadFailure::inView);
        const QStringList said{"Base de datos no disponible"};
        QTest::newRow("visible, message") << live << message << false << said << "";
        QTest::newRow("visible, in view") << onRequest << inView << false << QStringList() << said.first();
        QTest::newRow("tick of a live screen: nothing") << live << message << true << QStringList() << "";
        // A silent load of a screen refreshed on request follows the user's own change: said.
        QTest::newRow("in place, message") << onRequest << message << true << said << "";
        QTest::newRow("in place, in view: said, view kept") << onRequest << inView << true << said << "";
    }
    void failuresShowWhereTheScreenSays() {
        QFETCH(int, refresh);
        QFETCH(int, failure);
        QFETCH(bool, silent);
        QFETCH(QStringList, messages);
        QFETCH(QString, loadError);
        apptest::Providers providers;
        CountingScreen screen{ScreenState::Refresh(refresh), ScreenState::LoadFailure(failure)};
        await(screen._load(false));
        QCOMPARE(screen.data, 1);
        screen.failNext = true;
        await(screen._load(silent));
        QCOMPARE(providers.ui->messageTexts(), messages);
        QCOMPARE(screen.loadError(), loadError);
        QCOMPARE(screen.data, 1); // what was shown stays
        QVERIFY(!screen.loading());
        // The next visible load that succeeds clears the error from the view.
        screen.failNext = false;
        await(screen._load(false));
        QCOMPARE(screen.loadError(), QString());
        QCOMPARE(screen.data, 2);
    }

    // A change: its "done" text, then every screen hears of it and this one reads again; a
    // refused change says why and reloads nothing.
    void changesReloadAfterSaying() {
        apptest::Providers providers;
        CountingScreen screen(ScreenState::Refresh::onRequest, ScreenState::LoadFailure::inView);
        screen.start();
        QSignalSpy bumps(providers->liveData(), &LiveDataCoordinator::refreshRequested);
        QVERIFY(await(screen.change(true, QStringLiteral("Invitación enviada"))));
        QCOMPARE(screen.loads, (QList<bool>{false, true}));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(providers.ui->messageTexts(), QStringList{"Invitación enviada"});
        QVERIFY(!await(screen.change(false, QStringLiteral("Invitación enviada"))));
        QCOMPARE(screen.loads.size(), 2);
        QCOMPARE(providers.ui->messageTexts().last(), QStringLiteral("No se pudo guardar"));
    }

    // The one "still there" rule for a screen, a dialog's state and a part of a screen.
    void stillShownFollowsObjectAndPage() {
        apptest::Providers providers;
        auto* screen = new CountingScreen(ScreenState::Refresh::live, ScreenState::LoadFailure::message);
        auto* part = new QObject(screen);
        const StillShown screenShown(screen);
        const StillShown partShown(part, screen);
        auto* dialog = new QObject;
        const StillShown dialogShown(dialog);
        QVERIFY(screenShown && partShown && dialogShown);
        delete dialog;
        QVERIFY(!dialogShown);
        QVERIFY(screenShown && partShown);
        delete screen;
        QVERIFY(!screenShown && !partShown);
    }

    // An opener's state goes once the opener is done with it (later, not inside the wait that
    // may still be ending); a form answers what is read from it only when saved, and nothing
    // when its screen went while it was open.
    void openFormReadsOnlyASavedForm_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<QString>("read");
        QTest::newRow("saved") << QVariant(true) << false << "payload";
        QTest::newRow("cancelled") << QVariant(false) << false << "";
        QTest::newRow("dismissed") << QVariant() << false << "";
        QTest::newRow("screen gone while open") << QVariant(true) << true << "";
    }
    void openFormReadsOnlyASavedForm() {
        QFETCH(QVariant, answer);
        QFETCH(bool, ownerGoes);
        QFETCH(QString, read);
        apptest::Providers providers;
        auto* owner = new QObject;
        QPointer<DialogState> form = new DialogState(owner);
        form->setObjectName(QStringLiteral("payload"));
        providers.ui->answerWith([owner, ownerGoes, answer](QObject*, QVariantMap) -> QCoro::Task<QVariant> {
            if (ownerGoes)
                delete owner;
            co_return answer;
        });
        const std::optional<QString> payload =
            await(openForm(QLatin1String("ConfirmDeleteDialog"), form.data(), &QObject::objectName));
        QCOMPARE(payload.value_or(QString()), read);
        QCOMPARE(payload.has_value(), !read.isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
        if (!ownerGoes)
            delete owner;
    }
};

QTEST_MAIN(TestScreenState)
#include "tst_screen_state.moc"
