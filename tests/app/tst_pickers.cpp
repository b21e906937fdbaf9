/*
 * Drives the pickers and the record form through simulated input and checks both what the window
 * shows and what the caller is answered. A test opens a dialog, gets a shared pending answer from
 * collect(), lets the window settle, acts through the harness, then waits for done before it reads
 * value. That order matters, because the answer arrives asynchronously and value has nothing to
 * read earlier. An answer is itself optional, and a dialog left with Escape finishes with an empty
 * one. The calendar, typing and minute-step tests skip the window and question the state classes
 * directly.
 */
#include "AppHarness.h"

#include "features/clinicalrecords/Cie10PickerState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "ui/DatePickerState.h"
#include "ui/QmlUi.h"
#include "ui/TimePickerState.h"

#include <QAccessible>
#include <QQuickItem>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

// The QML plugin is linked statically, so it has to be named here; otherwise the linker may drop
// it and the engine would not find its types.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// The date and time pickers as a person uses them, in a real window offscreen: mouse wheel,
// clicks, arrow keys, Tab and typing; what assistive technology reads from the wheels; weeks from
// Monday and the agenda's month title. The ICD-10 sheet and the record form's checks from the
// keyboard.
class TestPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::RealUi> m_real;
    // Points into m_real, so it is valid only between init() and cleanup().
    apptest::AppWindow* m_app = nullptr;
    // Taken from m_real in init() and, like m_app, not owned here.
    QmlUi* m_ui = nullptr;

    // A missing property would also read as 0, so the tests compare against values other than 0.
    static int valueOf(QQuickItem* wheel) { return wheel->property("value").toInt(); }
    // The code shown in a result row, counted from 0. A row that does not exist gives an empty
    // string rather than a failure, so a caller that compares two codes must first check that they
    // are not empty.
    QString resultCode(int row) const {
        QQuickItem* item = m_app->named(QStringLiteral("cie10Result_%1").arg(row));
        return item ? item->property("modelData").toMap().value(QStringLiteral("code")).toString() : QString();
    }
    // Replaces a field's content by click, Ctrl+A, Backspace and typing instead of setting the
    // property, so the field's own editing handlers run. The click comes first because the keys go
    // to whatever has the focus.
    void replaceText(QQuickItem* field, const QString& text) {
        m_app->click(field);
        m_app->keys(Qt::Key_A, 1, Qt::ControlModifier);
        m_app->keys(Qt::Key_Backspace);
        m_app->type(text);
    }

    // Opens the time dialog and returns while it is still open. The caller has to finish the
    // dialog with a key or a button and wait for done.
    std::shared_ptr<Pending<std::optional<QTime>>> openTime(QTime initial) {
        auto out = collect(m_ui->pickTime(initial));
        m_app->settle(300);
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so no dialog, focus
    // or typed text carries over from one case to the next.
    void init() {
        m_real = std::make_unique<apptest::RealUi>(30);
        m_app = &m_real->app;
        m_ui = m_real->ui;
    }
    void cleanup() { m_real.reset(); }

    // Every way of setting 10:30 answers 10:30.
    void setsTenThirty_data() {
        // The starting times give each way a different distance to cover: 9:20 puts 30 two rows
        // below the middle, and 11:45 makes both wheels go backwards. The text in "how" must match
        // a branch of the test, since an unknown one falls through to typing in the field.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QTime>("start");
        QTest::newRow("mouse wheel") << "wheel" << QTime(9, 0);
        QTest::newRow("arrow keys") << "arrows" << QTime(9, 0);
        QTest::newRow("tab and left") << "tab" << QTime(11, 45);
        QTest::newRow("click on a value") << "click" << QTime(9, 20);
        QTest::newRow("digits on a wheel") << "digits" << QTime(9, 0);
        QTest::newRow("typing in the field") << "field" << QTime(9, 0);
    }
    void setsTenThirty() {
        QFETCH(QString, how);
        QFETCH(QTime, start);
        auto out = openTime(start);
        QQuickItem* hours = m_app->named(QStringLiteral("hourWheel"));
        QQuickItem* minutes = m_app->named(QStringLiteral("minuteWheel"));
        QQuickItem* field = m_app->named(QStringLiteral("typedTime"));
        QVERIFY(hours && minutes && field);
        QVERIFY(hours->hasActiveFocus()); // the keyboard works at once
        // The field and the wheels show the same time from the start, with the hour padded: 9:00
        // reads "09:00".
        QCOMPARE(field->property("text").toString(), start.toString(QStringLiteral("HH:mm")));

        if (how == QLatin1String("wheel")) {
            // One notch takes the hour from 9 to 10. The minutes go 0 to 30 in six notches, then
            // to 35 and back to 30, which checks both directions.
            m_app->turn(hours, 1);
            m_app->turn(minutes, 6); // steps of 5
            m_app->turn(minutes, 1);
            m_app->turn(minutes, -1); // and back
            // Read before accepting, so it shows that the field follows the wheels while they turn
            // and not only at the end.
            QCOMPARE(field->property("text").toString(), QStringLiteral("10:30"));
            m_app->click(m_app->button(QStringLiteral("Aceptar")));
        } else if (how == QLatin1String("arrows")) {
            // Down moves to the next higher value, 9 to 10, and Right passes the focus to the
            // minutes, where six more steps of 5 give 30.
            m_app->keys(Qt::Key_Down);
            m_app->keys(Qt::Key_Right);
            QVERIFY(minutes->hasActiveFocus());
            m_app->keys(Qt::Key_Down, 6);
            m_app->keys(Qt::Key_Return);
        } else if (how == QLatin1String("tab")) {
            m_app->keys(Qt::Key_Tab);
            QVERIFY(minutes->hasActiveFocus());
            // From 11:45, three steps up take the minutes 45, 40, 35, 30; Left returns to the
            // hours and one step up takes 11 to 10.
            m_app->keys(Qt::Key_Up, 3);
            m_app->keys(Qt::Key_Left);
            QVERIFY(hours->hasActiveFocus());
            m_app->keys(Qt::Key_Up);
            m_app->keys(Qt::Key_Return);
        } else if (how == QLatin1String("click")) {
            // The row height is read from the wheel so that the clicks still land on the right
            // rows when the layout changes. The offset counts downwards from the wheel's middle.
            const qreal row = hours->property("rowHeight").toReal();
            m_app->click(hours, row);       // the hour below the middle: 10
            m_app->click(minutes, 2 * row); // two below 20: 30
            QCOMPARE(valueOf(hours), 10);
            QCOMPARE(valueOf(minutes), 30);
            m_app->click(m_app->button(QStringLiteral("Aceptar")));
        } else if (how == QLatin1String("digits")) {
            // Typed while the hour wheel has the focus. The first digit must move the focus to the
            // field and also be kept there, or the text would be "030" and not 10:30.
            m_app->type(QStringLiteral("1030"));
            QVERIFY(field->hasActiveFocus());
            QCOMPARE(valueOf(hours), 10); // the wheels follow the typing
            QCOMPARE(valueOf(minutes), 30);
            m_app->keys(Qt::Key_Return);
        } else {
            // The field still holds "09:00" and nothing here clears it, so the answer is 10:30
            // only if the typing takes the place of the old text.
            m_app->click(field);
            m_app->settle(50);
            m_app->type(QStringLiteral("10:30"));
            m_app->keys(Qt::Key_Return);
        }
        // Polls because the answer comes through the event loop; a dialog that never answers fails
        // here after five seconds instead of hanging.
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(out->value->has_value());
        QCOMPARE(out->value->value(), QTime(10, 30));
    }

    // A time between two steps of 5 is shown and answered exactly; a minute off the steps is typed.
    void exactMinutes() {
        auto out = openTime(QTime(10, 7));
        QQuickItem* minutes = m_app->named(QStringLiteral("minuteWheel"));
        QVERIFY(minutes);
        QCOMPARE(valueOf(minutes), 7);
        QCOMPARE(m_app->named(QStringLiteral("typedTime"))->property("text").toString(), QStringLiteral("10:07"));
        // Enter without touching anything must give back 10:07, not the nearest step.
        m_app->keys(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->value_or(QTime()), QTime(10, 7));

        // The same variable now holds the second dialog's answer. The wait below captures it by
        // reference and so looks at the new one.
        out = openTime(QTime(8, 0));
        // The hour wheel has the focus on opening, and one step back from it is the typing field.
        m_app->keys(Qt::Key_Backtab);
        QVERIFY(m_app->named(QStringLiteral("typedTime"))->hasActiveFocus());
        m_app->type(QStringLiteral("8:13"));
        // Checked before Enter: 8:13 is already complete with a single-digit hour, so the minute
        // wheel takes the 13 although it is no multiple of 5.
        QCOMPARE(valueOf(m_app->named(QStringLiteral("minuteWheel"))), 13);
        m_app->keys(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->value_or(QTime()), QTime(8, 13));
    }

    // Text that is no time is marked and keeps the dialog open; mended, it is answered.
    void typedNonsenseStays() {
        auto out = openTime(QTime(9, 0));
        QQuickItem* field = m_app->named(QStringLiteral("typedTime"));
        m_app->keys(Qt::Key_Backtab);
        m_app->type(QStringLiteral("25:00"));
        m_app->keys(Qt::Key_Return);
        // That something does not happen cannot be polled for, so this leaves time for a wrong
        // answer to arrive before done is checked.
        m_app->settle(200);
        QVERIFY(!out->done);
        QCOMPARE(field->property("text").toString(), QStringLiteral("25:00"));
        // Looks for the message by its exact text and requires it to be visible, since an item
        // that exists but is hidden would tell the user nothing.
        QVERIFY(!m_app
                     ->items([](QQuickItem* i) {
                         return i->isVisible() &&
                                i->property("text").toString() == QStringLiteral("Hora no válida (HH:mm)");
                     })
                     .isEmpty());
        // Five presses remove the five characters of "25:00", which also needs the focus to have
        // stayed in the field after the refused Enter.
        m_app->keys(Qt::Key_Backspace, 5);
        m_app->type(QStringLiteral("2330"));
        m_app->keys(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->value_or(QTime()), QTime(23, 30));
    }

    // Assistive technology meets two spin boxes, "Hora" and "Minutos", and reads their values.
    void wheelsAreSpinBoxes() {
        auto out = openTime(QTime(9, 5));
        QQuickItem* hours = m_app->named(QStringLiteral("hourWheel"));
        QQuickItem* minutes = m_app->named(QStringLiteral("minuteWheel"));
        // Qt owns the interfaces it returns here, so they are not deleted. They are asked again
        // after each change below, which shows that they report the live value.
        QAccessibleInterface* hour = QAccessible::queryAccessibleInterface(hours);
        QAccessibleInterface* minute = QAccessible::queryAccessibleInterface(minutes);
        QVERIFY(hour && minute);
        QCOMPARE(hour->role(), QAccessible::SpinBox);
        QCOMPARE(minute->role(), QAccessible::SpinBox);
        QCOMPARE(hour->text(QAccessible::Name), QStringLiteral("Hora"));
        QCOMPARE(minute->text(QAccessible::Name), QStringLiteral("Minutos"));
        QVERIFY(hour->valueInterface() && minute->valueInterface());
        QCOMPARE(hour->valueInterface()->currentValue().toInt(), 9);
        QCOMPARE(minute->valueInterface()->currentValue().toInt(), 5);
        // The value is the number 5, while the description is the text as the wheel draws it,
        // padded to two digits.
        QCOMPARE(minute->text(QAccessible::Description), QStringLiteral("05"));
        QCOMPARE(hour->valueInterface()->maximumValue().toInt(), 23);

        m_app->keys(Qt::Key_Down);
        QCOMPARE(hour->valueInterface()->currentValue().toInt(), 10);
        QVERIFY(minute->actionInterface());
        // Changes the value the way a screen reader does, without keyboard or mouse. From 5 the
        // next place is 10.
        minute->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        m_app->settle(30);
        QCOMPARE(minute->valueInterface()->currentValue().toInt(), 10);
        QCOMPARE(minute->text(QAccessible::Description), QStringLiteral("10"));
        m_app->keys(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->has_value());
    }

    // December 2026 begins on a Tuesday: the grid's first cell is Monday 30 November, under "lu";
    // the month reads as the agenda writes it; a click on a day and "Aceptar" answer it.
    void calendarFromMonday() {
        auto out = collect(m_ui->pickDate(QDate(2026, 12, 15), QDate(2020, 1, 1), QDate(2035, 1, 1)));
        m_app->settle(300);
        // Finds the first visible text item that reads exactly as given, or null. The class is
        // matched by name because QQuickText is not part of Qt's public API.
        auto visibleText = [&](const QString& text) {
            const QList<QQuickItem*> found = m_app->items([&](QQuickItem* i) {
                return i->isVisible() && i->inherits("QQuickText") && i->property("text").toString() == text;
            });
            return found.isEmpty() ? nullptr : found.first();
        };
        QVERIFY(visibleText(QStringLiteral("diciembre 2026")));

        const QList<QQuickItem*> grids =
            m_app->items([](QQuickItem* i) { return i->isVisible() && i->inherits("QQuickGridView"); });
        // The cells are looked up in the first grid found, so a second visible grid would make the
        // checks below ambiguous.
        QCOMPARE(grids.size(), 1);
        // Calls itemAtIndex by name, as the grid's class is not public either. The result is null
        // when the view has not created that cell, hence the check before the cells are used.
        auto cell = [&](int index) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(grids.first(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, index));
            return item;
        };
        QVERIFY(cell(0) && cell(1));
        QCOMPARE(cell(0)->property("day").toInt(), 30);
        QVERIFY(!cell(0)->property("inMonth").toBool());
        QCOMPARE(cell(1)->property("day").toInt(), 1);
        QVERIFY(cell(1)->property("inMonth").toBool());
        // Each column under its weekday: Monday the 30th under "lu", Tuesday the 1st under "ma".
        QQuickItem* lu = visibleText(QStringLiteral("lu"));
        QQuickItem* ma = visibleText(QStringLiteral("ma"));
        QVERIFY(lu && ma);
        // Compares horizontal centres with a tolerance of a few pixels, so rounding in the layout
        // does not matter but a shift by a whole column does.
        QVERIFY(qAbs(m_app->centreOf(cell(0)).x() - m_app->centreOf(lu).x()) < 4);
        QVERIFY(qAbs(m_app->centreOf(cell(1)).x() - m_app->centreOf(ma).x()) < 4);

        // Cell 0 is 30 November and cell 1 is 1 December, so within the month the index equals the
        // day and cell 24 is the 24th.
        m_app->click(cell(24)); // Thursday 24 December
        m_app->click(m_app->button(QStringLiteral("Aceptar")));
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->value_or(QDate()), QDate(2026, 12, 24));
    }

    void calendarState_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("firstCell");
        QTest::addColumn<QString>("title");
        // The first cell is the Monday on or before the 1st. When the 1st is a Monday it is the
        // 1st itself, as in June 2026; when it is a Sunday the grid starts six days earlier, as
        // with 1 March 2026 and 23 February.
        QTest::newRow("begins on Tuesday") << QDate(2026, 12, 15) << QDate(2026, 11, 30) << "diciembre 2026";
        QTest::newRow("begins on Monday") << QDate(2026, 6, 10) << QDate(2026, 6, 1) << "junio 2026";
        QTest::newRow("begins on Sunday") << QDate(2026, 3, 4) << QDate(2026, 2, 23) << "marzo 2026";
        // Fixes the spelling "setiembre", without the p, and covers a day at the very end of its
        // month.
        QTest::newRow("setiembre") << QDate(2025, 9, 30) << QDate(2025, 9, 1) << "setiembre 2025";
    }
    void calendarState() {
        QFETCH(QDate, day);
        QFETCH(QDate, firstCell);
        QFETCH(QString, title);
        DatePickerState picker(day, QDate(2020, 1, 1), QDate(2035, 1, 1));
        QCOMPARE(picker.days()->dateAt(0), firstCell);
        // Qt counts weekdays from 1 for Monday, so this guards the expected dates in the table as
        // well.
        QCOMPARE(picker.days()->dateAt(0).dayOfWeek(), 1);
        QCOMPARE(picker.monthTitle(), title);
        QCOMPARE(picker.weekdays(), (QStringList{"lu", "ma", "mi", "ju", "vi", "sá", "do"}));
    }

    // What the typing field takes: a complete time at once; the short forms when it is left.
    void typedTimes_data() {
        // An empty QTime in the two result columns means that the text is refused in that mode.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("complete");
        QTest::addColumn<QTime>("lenient");
        QTest::newRow("HH:mm") << "10:30" << QTime(10, 30) << QTime(10, 30);
        QTest::newRow("H:mm") << "9:05" << QTime(9, 5) << QTime(9, 5);
        QTest::newRow("digits") << "1030" << QTime(10, 30) << QTime(10, 30);
        QTest::newRow("point and h") << " 10h30 " << QTime(10, 30) << QTime(10, 30);
        // "10" may be the beginning of "10:30", so it counts as 10:00 only in the lenient mode.
        // "10:3" is refused in both modes, because one minute digit could mean 03 or the start of
        // 30.
        QTest::newRow("hour alone") << "10" << QTime() << QTime(10, 0);
        QTest::newRow("three digits") << "930" << QTime() << QTime(9, 30);
        QTest::newRow("hour and colon") << "7:" << QTime() << QTime(7, 0);
        QTest::newRow("half a minute") << "10:3" << QTime() << QTime();
        QTest::newRow("hour 24") << "24:00" << QTime() << QTime();
        QTest::newRow("minute 60") << "10:60" << QTime() << QTime();
        QTest::newRow("words") << "diez" << QTime() << QTime();
        QTest::newRow("empty") << "" << QTime() << QTime();
    }
    void typedTimes() {
        QFETCH(QString, text);
        QFETCH(QTime, complete);
        QFETCH(QTime, lenient);
        // The flag selects the mode: false wants a complete time, true also takes the short forms.
        // A refused text gives no value and becomes the empty QTime of the table.
        QCOMPARE(TimePickerState::parseTyped(text, false).value_or(QTime()), complete);
        QCOMPARE(TimePickerState::parseTyped(text, true).value_or(QTime()), lenient);
    }

    // Minutes in steps of 5, with the exact minute of the time in its place.
    void minuteSteps() {
        TimePickerState clock(QTime(10, 7));
        // The twelve steps and the 7 in sorted order make thirteen entries, so 7 sits at index 2
        // and 10 at index 3.
        QVariantList expected{0, 5, 7, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55};
        QCOMPARE(clock.minutes(), expected);
        QCOMPARE(clock.minuteIndex(), 2);
        // Choosing 10 removes the 7, and the list shrinks to twelve entries. An index is therefore
        // good only for the list it was read from and must not be kept across a change.
        clock.setMinuteIndex(3);
        QCOMPARE(clock.minute(), 10);
        QCOMPARE(clock.minutes().size(), 12);
        QCOMPARE(clock.typed(), QStringLiteral("10:10"));
        clock.setTyped(QStringLiteral("10:58"));
        // 58 comes after the last step, 55, so the extra minute has to be placed at the end of the
        // list too.
        QCOMPARE(clock.minutes().last().toInt(), 58);
        QCOMPARE(clock.typed(), QStringLiteral("10:58"));
    }

    // The ICD-10 sheet from the keyboard: everyday words find the common code first, Up and Down
    // move the highlight while the box keeps the keys, Enter chooses the highlighted result.
    void cie10SheetFromTheKeyboard() {
        // Lives until the end of the test, after the sheet's answer has been read.
        QObject owner;
        auto out = collect(Cie10PickerSheet::open(QString(), &owner));
        m_app->settle(300);
        QQuickItem* box = m_app->named(QStringLiteral("cie10Search"));
        QQuickItem* list = m_app->named(QStringLiteral("cie10Results"));
        QVERIFY(box && list);
        QVERIFY(box->hasActiveFocus());
        // Typed without the accent of "presión", and it must still find the code.
        m_app->type(QStringLiteral("presion alta"));
        QCOMPARE(resultCode(0), QStringLiteral("I10"));
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QVERIFY(!m_app->named(QStringLiteral("cie10NoResults")));

        m_app->keys(Qt::Key_Down, 2);
        QCOMPARE(list->property("currentIndex").toInt(), 2);
        // Five steps up from row 2 are more than there are, which shows that the highlight stops
        // at 0 and does not wrap round to the end.
        m_app->keys(Qt::Key_Up, 5); // stops at the first
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        m_app->keys(Qt::Key_Down);
        QVERIFY(box->hasActiveFocus());
        // Read before Enter, while the sheet is still open. The code is not written out, so the
        // test does not depend on which result ranks second; the check for empty rules out a
        // missing row.
        const QString second = resultCode(1);
        QVERIFY(!second.isEmpty());
        m_app->keys(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(out->value->has_value());
        QCOMPARE(out->value->value().code(), second);
    }

    // Nothing matches: the sheet says so with the query; Enter chooses nothing.
    void cie10SheetSaysWhenNothingMatches() {
        QObject owner;
        // Opens with a query already filled in, and its results must be there without a key
        // pressed.
        auto out = collect(Cie10PickerSheet::open(QStringLiteral("I10"), &owner));
        m_app->settle(300);
        QCOMPARE(resultCode(0), QStringLiteral("I10"));
        // Puts the cursor behind the given query, so that the next text is added to "I10" and does
        // not replace it.
        m_app->keys(Qt::Key_End);
        m_app->type(QStringLiteral(" xqzw"));
        QCOMPARE(m_app->textOf(QStringLiteral("cie10NoResults")), QStringLiteral("Sin resultados para «I10 xqzw»"));
        QCOMPARE(m_app->named(QStringLiteral("cie10Results"))->property("count").toInt(), 0);
        m_app->keys(Qt::Key_Return);
        QVERIFY(!out->done);
        // Removes the space and the four letters, which leaves "I10"; the message must go and the
        // result come back.
        m_app->keys(Qt::Key_Backspace, 5);
        QCOMPARE(m_app->textOf(QStringLiteral("cie10NoResults")), QStringLiteral("<hidden>"));
        QCOMPARE(resultCode(0), QStringLiteral("I10"));
        m_app->keys(Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->has_value());
    }

    // The record form's checks show under their fields and keep what was typed: a height in metres
    // on "Signos", then an unknown code on "CIE-10"; a code typed exactly brings its description.
    void recordFormShowsItsChecksUnderTheFields() {
        QObject owner;
        // A form with one fault on each of two pages: the height is in metres and the code is
        // unknown. The weight is valid, so it shows that only the faulty field is marked.
        ClinicalRecordForm start(std::nullopt, QStringLiteral("p1"));
        start.subjective = QStringLiteral("Tos");
        start.assessment = QStringLiteral("Resfrío");
        start.weightKg = QStringLiteral("70");
        start.heightCm = QStringLiteral("1.70");
        // First a known code with its description, then a change to an unknown one. The
        // description of I10 must not stay beside the new code, which is checked further down.
        start.chooseCie10(Cie10Entry(QStringLiteral("I10"), QStringLiteral("Hipertensión esencial (primaria)")));
        start.setCie10(QStringLiteral("Ie11.9"));
        auto out = collect(ClinicalRecordFormDialog::open(start, {}, &owner));
        m_app->settle(300);

        m_app->click(m_app->named(QStringLiteral("recordFormSubmit")));
        QVERIFY(!out->done);
        QCOMPARE(m_app->textOf(QStringLiteral("vitalError_tallaCm")), QStringLiteral("Talla en centímetros, p. ej. 170"));
        QCOMPARE(m_app->textOf(QStringLiteral("vitalInput_tallaCm")), QStringLiteral("1.70"));
        QCOMPARE(m_app->textOf(QStringLiteral("vitalError_pesoKg")), QStringLiteral("<hidden>"));
        // Without a usable height there is no index to work out, so its line is absent even though
        // the weight is given.
        QVERIFY(!m_app->named(QStringLiteral("bodyMassIndexLine")));

        replaceText(m_app->named(QStringLiteral("vitalInput_tallaCm")), QStringLiteral("170"));
        // The line appears as soon as the height is mended, before the form is submitted again.
        QVERIFY(m_app->named(QStringLiteral("bodyMassIndexLine")));
        m_app->click(m_app->named(QStringLiteral("recordFormSubmit")));
        QVERIFY(!out->done);
        QCOMPARE(m_app->textOf(QStringLiteral("cie10Error")), QStringLiteral("Código CIE-10 no encontrado"));
        // An unknown code stays exactly as typed, lower-case letter included, so the user can see
        // and correct it.
        QCOMPARE(m_app->textOf(QStringLiteral("cie10CodeField")), QStringLiteral("Ie11.9"));
        QCOMPARE(m_app->textOf(QStringLiteral("cie10Description")), QStringLiteral("<hidden>"));

        // A known code is recognised whatever its case and rewritten in its proper form, "j06.9"
        // to "J06.9", with the description filled in before submitting.
        replaceText(m_app->named(QStringLiteral("cie10CodeField")), QStringLiteral("j06.9"));
        QCOMPARE(m_app->textOf(QStringLiteral("cie10CodeField")), QStringLiteral("J06.9"));
        QCOMPARE(m_app->textOf(QStringLiteral("cie10Description")),
                 QStringLiteral("Infección aguda de las vías respiratorias superiores, no especificada"));
        m_app->click(m_app->named(QStringLiteral("recordFormSubmit")));
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(out->value->has_value());
        QCOMPARE(out->value->value().cie10, QStringLiteral("J06.9"));
        // The answer carries the corrected height as text, not the "1.70" the form was opened
        // with.
        QCOMPARE(out->value->value().heightCm, QStringLiteral("170"));
    }
};

// Supplies main() and runs the private slots as tests. The moc file is included after it because a
// class with Q_OBJECT declared in a .cpp needs its generated code in the same file.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
