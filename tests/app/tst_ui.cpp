#include "AppHarness.h"

#include "ui/DialogState.h"
#include "ui/PickerStates.h"
#include "ui/QmlUi.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// The Ui of the running application (QmlUi) in a real window offscreen, and the picker states.
class TestUi : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::Providers> m_providers;
    std::unique_ptr<apptest::AppWindow> m_app;
    QmlUi* m_ui = nullptr;

    // The answer of a task that is still running is read once it has ended.
    template <typename T> struct Pending {
        std::optional<T> value;
        bool done = false;
    };
    template <typename T> static QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Pending<T>> out) {
        out->value = co_await std::move(task);
        out->done = true;
    }

    QObject* openPopup(const char* type) const {
        for (QObject* o : m_app->window->findChildren<QObject*>()) {
            // Opened through a small document, the object's type is "Open<type>".
            if (QByteArray(o->metaObject()->className()).contains(type) && o->property("opened").toBool())
                return o;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        m_providers = std::make_unique<apptest::Providers>(nullptr, QString(), false);
        m_app = std::make_unique<apptest::AppWindow>();
        QVERIFY(m_app->window);
        m_ui = dynamic_cast<QmlUi*>((*m_providers)->ui());
        QVERIFY(m_ui && m_ui->host());
        m_app->settle();
    }
    void cleanup() {
        m_app.reset();
        m_providers.reset();
    }

    // A dialog driven by a state closes with the state's answer.
    void dialogAnswersWithItsState() {
        auto* state = new DatePickerState(QDate(2026, 3, 4), QDate(2026, 3, 1), QDate(2026, 3, 31));
        auto out = std::make_shared<Pending<QVariant>>();
        collect(m_ui->dialog(QStringLiteral("DatePickerDialog"), state, {}), out);
        m_app->settle(250);
        QVERIFY(openPopup("DatePickerDialog"));
        state->selectDay(2026, 2, 20);
        state->accept();
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->toDate(), QDate(2026, 3, 20));
        m_app->settle(250);
        QVERIFY(!openPopup("DatePickerDialog"));
        delete state;
    }

    // Esc dismisses a dialog: the answer is "nothing".
    void escapeDismisses() {
        auto out = std::make_shared<Pending<std::optional<QTime>>>();
        collect(m_ui->pickTime(QTime(14, 45)), out);
        m_app->settle(250);
        QObject* dialog = openPopup("TimePickerDialog");
        QVERIFY(dialog);
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->has_value());
    }

    // The pickers answer the value chosen, as date or time.
    void pickersAnswer() {
        auto date = std::make_shared<Pending<std::optional<QDate>>>();
        collect(m_ui->pickDate(QDate(2026, 5, 10), QDate(2026, 5, 1), QDate(2026, 5, 31)), date);
        m_app->settle(250);
        QObject* dialog = openPopup("DatePickerDialog");
        QVERIFY(dialog);
        auto* picker = qobject_cast<DatePickerState*>(dialog->property("dialogState").value<QObject*>());
        QVERIFY(picker);
        picker->accept();
        QVERIFY(QTest::qWaitFor([&] { return date->done; }, 5000));
        QCOMPARE(date->value->value_or(QDate()), QDate(2026, 5, 10));

        auto time = std::make_shared<Pending<std::optional<QTime>>>();
        collect(m_ui->pickTime(QTime(8, 5)), time);
        m_app->settle(250);
        dialog = openPopup("TimePickerDialog");
        QVERIFY(dialog);
        auto* clock = qobject_cast<TimePickerState*>(dialog->property("dialogState").value<QObject*>());
        QVERIFY(clock);
        clock->setHour(23);
        clock->setMinute(59);
        clock->accept();
        QVERIFY(QTest::qWaitFor([&] { return time->done; }, 5000));
        QCOMPARE(time->value->value_or(QTime()), QTime(23, 59));
    }

    // A sheet opens at its initial height, and its limits are those asked for.
    void sheetHeights() {
        auto* state = new DialogState;
        auto out = std::make_shared<Pending<QVariant>>();
        m_app->window->resize(420, 800);
        m_app->settle();
        collect(m_ui->sheet(QStringLiteral("MobileMenuSheet"), state, {}, SheetOptions{0.55, 0.35, 0.92}),
                out);
        m_app->settle(400);
        QObject* sheet = openPopup("MobileMenuSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->property("height").toDouble(), 440.0);
        sheet->setProperty("fraction", 0.1);
        QCOMPARE(sheet->property("height").toDouble(), 280.0); // 35 %
        sheet->setProperty("fraction", 1.0);
        QCOMPARE(sheet->property("height").toDouble(), 736.0); // 92 %
        state->finish(7);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->toInt(), 7);
        delete state;
    }

    // A state that goes away closes its dialog.
    void stateGoneClosesTheDialog() {
        auto* state = new DatePickerState(QDate(2026, 1, 1), {}, {});
        auto out = std::make_shared<Pending<QVariant>>();
        collect(m_ui->dialog(QStringLiteral("DatePickerDialog"), state, {}), out);
        m_app->settle(250);
        delete state;
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->isValid());
    }

    // The message bar shows the newest text and goes after its duration.
    void messageBar() {
        m_ui->showMessage(QStringLiteral("Primero"), 4000);
        m_ui->showMessage(QStringLiteral("Cita guardada"), 300);
        auto* bar = m_ui->host()->property("messageBar").value<QObject*>();
        QVERIFY(bar);
        QVERIFY(QTest::qWaitFor([&] { return bar->property("opened").toBool(); }, 2000));
        QCOMPARE(bar->property("text").toString(), QStringLiteral("Cita guardada"));
        QVERIFY(QTest::qWaitFor([&] { return !bar->property("visible").toBool(); }, 2000));
    }

    // A page lies over the window and answers when it closes; an unknown component answers nothing.
    void pagesAndUnknownComponents() {
        auto out = std::make_shared<Pending<QVariant>>();
        collect(m_ui->page(QStringLiteral("AppPage"), nullptr, {}), out);
        m_app->settle();
        auto* layer = m_ui->host()->property("pageLayer").value<QQuickItem*>();
        QVERIFY(layer);
        QCOMPARE(layer->childItems().size(), 1);
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->isValid());

        apptest::WarningCollector warnings;
        auto unknown = std::make_shared<Pending<QVariant>>();
        collect(m_ui->dialog(QStringLiteral("NoSuchDialog"), nullptr, {}), unknown);
        QVERIFY(unknown->done);
        QVERIFY(!unknown->value->isValid());
        QVERIFY(!warnings.take().isEmpty());
    }

    void datePickerState() {
        DatePickerState picker(QDate(2026, 8, 15), QDate(2026, 3, 2), QDate(2026, 6, 30));
        QCOMPARE(picker.selected(), QDate(2026, 6, 30)); // clamped to the last day
        QCOMPARE(picker.monthTitle(), QStringLiteral("junio 2026"));
        QVERIFY(!picker.canGoNext());
        for (int i = 0; i < 10; ++i)
            picker.previousMonth();
        QCOMPARE(picker.month(), 2); // March, 0-based
        QVERIFY(!picker.canGoPrevious());
        QVERIFY(!picker.isSelectableDay(2026, 2, 1));
        QVERIFY(picker.isSelectableDay(2026, 2, 2));
        picker.selectDay(2026, 2, 1); // refused
        QCOMPARE(picker.selected(), QDate(2026, 6, 30));
        picker.selectDay(2026, 2, 4);
        QCOMPARE(picker.selectedText(), QStringLiteral("Mié, 4 de mar."));
        QCOMPARE(picker.title(), QStringLiteral("Seleccionar fecha"));
        QCOMPARE(picker.cancelText(), QStringLiteral("Cancelar"));
        QCOMPARE(picker.acceptText(), QStringLiteral("Aceptar"));
    }

    void timePickerState() {
        TimePickerState clock(QTime(7, 5));
        QCOMPARE(clock.timeText(), QStringLiteral("07:05"));
        clock.setHour(25);
        clock.setMinute(-3);
        QCOMPARE(clock.timeText(), QStringLiteral("23:00"));
        QCOMPARE(clock.title(), QStringLiteral("Seleccionar hora"));
    }
};

QTEST_MAIN(TestUi)
#include "tst_ui.moc"
