/*
 * Drives dialogs, sheets, pages and the message bar through the calls the application uses, and
 * checks what they answer, where the focus goes and what assistive technology is told. Qt Test
 * calls init before each test and cleanup after it, so each one has its own window and engine. A
 * typical test opens something through m_ui, keeps the result of collect, lets the window settle,
 * acts through the state object or the keyboard, then waits for done and reads value. The last two
 * tests call the picker states directly, without a dialog.
 */
#include "AppHarness.h"

#include "features/dashboard/MobileMenuState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDeleteDialog.h"
#include "ui/DatePickerState.h"
#include "ui/DialogState.h"
#include "ui/QmlUi.h"
#include "ui/TimePickerState.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

// Links the QML module into a static build; the documents written inside the tests import it by
// name.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// The Ui of the running application (QmlUi) in a real window offscreen, and the picker states.
class TestUi : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::RealUi> m_real;
    // Borrowed from m_real and set by init. It points into that object, so it must not be used
    // once cleanup has reset it.
    apptest::AppWindow* m_app = nullptr;
    // Taken from m_real in init as well, and replaced for each test.
    QmlUi* m_ui = nullptr;

    // Finds a popup by part of its class name among the window's QObject descendants. It must also
    // report "opened", which Qt Quick Controls sets when the enter transition is over and clears
    // when closing begins; that is why tests settle before they call this, and why a closed popup
    // that still exists gives null.
    QObject* openPopup(const char* type) const {
        for (QObject* o : m_app->window->findChildren<QObject*>()) {
            // Opened through a small document, the object's type is "Open<type>".
            if (QByteArray(o->metaObject()->className()).contains(type) && o->property("opened").toBool())
                return o;
        }
        return nullptr;
    }

    // Gives the first item with that object name below root, or null. A null root is accepted, so
    // the result of one lookup can be passed to the next and checked once.
    QQuickItem* named(QQuickItem* root, const QString& name) const {
        if (!root)
            return nullptr;
        const auto found = m_app->items([&](QQuickItem* i) { return i->objectName() == name; }, root);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Follows the visual parents, not the QObject owners. An item lies within itself, and a null
    // item lies within nothing, so a window without a focused item fails a check made with this.
    static bool isWithin(const QQuickItem* item, const QQuickItem* ancestor) {
        for (; item; item = item->parentItem()) {
            if (item == ancestor)
                return true;
        }
        return false;
    }
    // An item without an accessible interface counts as not shown, the same as one whose interface
    // reports itself invisible.
    static bool shownToAssistiveTechnology(QQuickItem* item) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
        return a && !a->state().invisible;
    }

private Q_SLOTS:
    // A fresh interface for each test keeps an open dialog, a resized window or a moved focus from
    // reaching the next one.
    void init() {
        m_real = std::make_unique<apptest::RealUi>();
        m_app = &m_real->app;
        m_ui = m_real->ui;
    }
    void cleanup() { m_real.reset(); }

    // A dialog driven by a state closes with the state's answer.
    void dialogAnswersWithItsState() {
        // The test owns the state and deletes it at the end, once the dialog has closed; deleting
        // it earlier would itself close the dialog, as stateGoneClosesTheDialog shows.
        auto* state = new DatePickerState(QDate(2026, 3, 4), QDate(2026, 3, 1), QDate(2026, 3, 31));
        auto out = collect(m_ui->dialog(QStringLiteral("DatePickerDialog"), state, {}));
        m_app->settle(250);
        QVERIFY(openPopup("DatePickerDialog"));
        // Months count from 0 in the picker, so 2 is March and the answer expected below is 20
        // March.
        state->selectDay(2026, 2, 20);
        state->accept();
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->toDate(), QDate(2026, 3, 20));
        m_app->settle(250);
        // The answer may come before the exit transition is over, so the window settles again
        // before the popup is looked for.
        QVERIFY(!openPopup("DatePickerDialog"));
        delete state;
    }

    // Esc dismisses a dialog: the answer is "nothing".
    void escapeDismisses() {
        auto out = collect(m_ui->pickTime(QTime(14, 45)));
        m_app->settle(250);
        QObject* dialog = openPopup("TimePickerDialog");
        QVERIFY(dialog);
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        // Two layers: done says that an answer came, and the optional inside it is empty because
        // no time was chosen.
        QVERIFY(!out->value->has_value());
    }

    // The pickers answer the value chosen, as date or time.
    void pickersAnswer() {
        auto date = collect(m_ui->pickDate(QDate(2026, 5, 10), QDate(2026, 5, 1), QDate(2026, 5, 31)));
        m_app->settle(250);
        QObject* dialog = openPopup("DatePickerDialog");
        QVERIFY(dialog);
        // pickDate makes its own state, so the test reaches it through the dialog's dialogState
        // property. The cast fails if the dialog was given another kind of state.
        auto* picker = qobject_cast<DatePickerState*>(dialog->property("dialogState").value<QObject*>());
        QVERIFY(picker);
        // Accepting without a choice answers the date the picker was opened with.
        picker->accept();
        QVERIFY(QTest::qWaitFor([&] { return date->done; }, 5000));
        QCOMPARE(date->value->value_or(QDate()), QDate(2026, 5, 10));

        auto time = collect(m_ui->pickTime(QTime(8, 5)));
        m_app->settle(250);
        dialog = openPopup("TimePickerDialog");
        QVERIFY(dialog);
        auto* clock = qobject_cast<TimePickerState*>(dialog->property("dialogState").value<QObject*>());
        QVERIFY(clock);
        // Both parts are set away from the starting 08:05, so an answer that kept either of them
        // would show.
        clock->setHour(23);
        clock->setMinute(59);
        clock->accept();
        QVERIFY(QTest::qWaitFor([&] { return time->done; }, 5000));
        QCOMPARE(time->value->value_or(QTime()), QTime(23, 59));
    }

    // A sheet opens at its initial height, and its limits are those asked for.
    void sheetHeights() {
        auto* state = new DialogState;
        // The window gets its size before the sheet opens, since the heights below are shares of
        // these 800 pixels.
        m_app->window->resize(420, 800);
        m_app->settle();
        // The three options are the initial, the smallest and the largest share of the window
        // height: 0.55 × 800 = 440, 0.35 × 800 = 280 and 0.92 × 800 = 736.
        auto out = collect(m_ui->sheet(QStringLiteral("MobileMenuSheet"), state, {}, SheetOptions{0.55, 0.35, 0.92}));
        m_app->settle(400);
        QObject* sheet = openPopup("MobileMenuSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->property("height").toDouble(), 440.0);
        // 0.1 lies below the lower limit and 1.0 above the upper one, so the height shows the
        // limit each time and not the value written.
        sheet->setProperty("fraction", 0.1);
        QCOMPARE(sheet->property("height").toDouble(), 280.0); // 35 %
        sheet->setProperty("fraction", 1.0);
        QCOMPARE(sheet->property("height").toDouble(), 736.0); // 92 %
        // Any value given to finish becomes the sheet's answer; 7 has no other meaning here.
        state->finish(7);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QCOMPARE(out->value->toInt(), 7);
        delete state;
    }

    // A state that goes away closes its dialog.
    void stateGoneClosesTheDialog() {
        auto* state = new DatePickerState(QDate(2026, 1, 1), {}, {});
        auto out = collect(m_ui->dialog(QStringLiteral("DatePickerDialog"), state, {}));
        m_app->settle(250);
        // The state goes while the dialog is open. The call must still finish, with an invalid
        // QVariant, or whoever waits for it would wait for ever.
        delete state;
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->isValid());
    }

    // The message bar shows the newest text and goes after its duration.
    void messageBar() {
        // The first text asks for 4000 ms and the second for 300. If the first duration stayed in
        // force, the bar would still be visible when the last wait gives up after 2000 ms.
        m_ui->showMessage(QStringLiteral("Primero"), 4000);
        m_ui->showMessage(QStringLiteral("Cita guardada"), 300);
        auto* bar = m_ui->host()->property("messageBar").value<QObject*>();
        QVERIFY(bar);
        // Waits for "opened" to see the bar fully in, and later for "visible" to be false, which
        // also covers its exit transition.
        QVERIFY(QTest::qWaitFor([&] { return bar->property("opened").toBool(); }, 2000));
        QCOMPARE(bar->property("text").toString(), QStringLiteral("Cita guardada"));
        QVERIFY(QTest::qWaitFor([&] { return !bar->property("visible").toBool(); }, 2000));
    }

    // A page lies over the window and answers when it closes; an unknown component answers nothing.
    void pagesAndUnknownComponents() {
        auto out = collect(m_ui->page(QStringLiteral("AppPage"), nullptr, {}));
        m_app->settle();
        // Pages are children of this layer, so its child count is the number of pages open.
        auto* layer = m_ui->host()->property("pageLayer").value<QQuickItem*>();
        QVERIFY(layer);
        QCOMPARE(layer->childItems().size(), 1);
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        QVERIFY(!out->value->isValid());

        // The collector is in place before the call, because the warning is expected while the
        // call runs.
        apptest::WarningCollector warnings;
        auto unknown = collect(m_ui->dialog(QStringLiteral("NoSuchDialog"), nullptr, {}));
        // No wait here: a component that cannot be loaded must be answered at once, so that the
        // caller is not left hanging.
        QVERIFY(unknown->done);
        QVERIFY(!unknown->value->isValid());
        QVERIFY(!warnings.take().isEmpty());
    }

    // An open page takes the focus chain and the accessibility tree: Tab and Shift+Tab never
    // reach the route's page under it, whose controls are not shown to assistive technology; a
    // page over a page hides the first until it closes; the focus goes back where it was.
    void aPageTakesTheFocusChain() {
        auto* route = m_app->find<QQuickItem>(QStringLiteral("page"));
        QVERIFY(route);
        QVERIFY(QTest::qWaitFor([&] { return route->property("status").toInt() == 1; }, 5000)); // Loader.Ready
        m_app->settle();
        // The controls are gathered while the route's page is still in view. Once a page covers it
        // they are no longer visible, and this filter would leave an empty list for the checks
        // below.
        const QList<QQuickItem*> beneath =
            m_app->items([](QQuickItem* i) { return i->activeFocusOnTab() && i->isVisible(); }, route);
        QVERIFY2(!beneath.isEmpty(), "the route's page has nothing to focus");
        QQuickItem* before = beneath.first();
        // One control of the route takes the focus first, so that there is a place for the focus
        // to return to at the end.
        before->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(before->hasActiveFocus());
        QVERIFY(shownToAssistiveTechnology(before));

        auto first = collect(m_ui->page(QStringLiteral("AppPage"), nullptr, {}));
        m_app->settle();
        auto* layer = m_ui->host()->property("pageLayer").value<QQuickItem*>();
        QCOMPARE(layer->childItems().size(), 1);
        QQuickItem* page = layer->childItems().first();
        // The new page takes the focus itself, without a key being pressed.
        QVERIFY(page->hasActiveFocus());
        // Two steps forward and three back end one step before the start, so the focus is pushed
        // past the page's beginning as well as onward from it.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}) {
            QTest::keyClick(m_app->window, key);
            QQuickItem* focused = m_app->window->activeFocusItem();
            QVERIFY2(!focused || isWithin(focused, layer),
                     qPrintable(QStringLiteral("focus under the page: ") + focused->metaObject()->className()));
        }
        // Space presses the control that has the focus. The page must outlast it, since the layer
        // is expected to hold this page and a second one further down.
        QTest::keyClick(m_app->window, Qt::Key_Space);
        // Each control found earlier is checked, not just the one that had the focus.
        for (QQuickItem* item : beneath)
            QVERIFY2(!shownToAssistiveTechnology(item), item->metaObject()->className());

        // A second page over the first: only the newest is shown; closing it shows the first again.
        auto second = collect(m_ui->page(QStringLiteral("AppPage"), nullptr, {}));
        m_app->settle();
        QCOMPARE(layer->childItems().size(), 2);
        QVERIFY(!page->isVisible());
        // Esc goes to the newest page. The first stays open, comes back into view and takes the
        // focus again.
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return second->done; }, 5000));
        m_app->settle();
        QVERIFY(page->isVisible());
        QVERIFY(page->hasActiveFocus());
        // One page is still open, so closing the second must not bring the route back yet.
        QVERIFY(!before->isVisible());

        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return first->done; }, 5000));
        m_app->settle();
        QVERIFY(before->isVisible());
        // The focus returns to the very control that had it before the first page opened, not
        // merely to some control of the route.
        QVERIFY(before->hasActiveFocus());
        QVERIFY(shownToAssistiveTechnology(before));
    }

    // A modal dialog keeps Tab and Shift+Tab among its own controls.
    void aDialogKeepsTheFocusChain() {
        auto out = collect(ConfirmDeleteDialog::open(QStringLiteral("Eliminar cita"), QStringLiteral("¿Eliminar la cita?")));
        m_app->settle(300);
        QObject* dialog = openPopup("ConfirmDeleteDialog");
        QVERIFY(dialog);
        // The parent of the content item is the popup's own item, which also holds a dialog's
        // header and footer; buttons placed there count as inside.
        auto* inside = dialog->property("contentItem").value<QQuickItem*>()->parentItem();
        QVERIFY(inside);
        // Three steps forward and four back finish one step before the start, so the focus has to
        // wrap round inside the dialog. It must also rest on some item after each key, because
        // isWithin is false for null.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab,
                                  Qt::Key_Backtab, Qt::Key_Backtab}) {
            QTest::keyClick(m_app->window, key);
            QVERIFY(isWithin(m_app->window->activeFocusItem(), inside));
        }
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        // Dismissing the question must count as a refusal, since a true answer would mean the
        // deletion was confirmed.
        QVERIFY(!*out->value);
    }

    // Tab and Shift+Tab leave a multi-line field for the next and the previous control; no tab
    // character is typed.
    void tabLeavesAMultilineField() {
        QQmlComponent component(&m_app->engine);
        // The multi-line field stands between two other controls, so each direction of Tab has a
        // known target.
        component.setData("import QtQuick\nimport Sanvira\nColumn {\n"
                          "  AppTextField { objectName: \"before\"; label: \"Paciente\" }\n"
                          "  MultilineField { objectName: \"motivo\"; label: \"Motivo\" }\n"
                          "  FilledButton { objectName: \"after\"; text: \"Guardar\" }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/tst_ui/Form.qml")));
        std::unique_ptr<QQuickItem> form(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(form, qPrintable(component.errorString()));
        // This sets the visual parent alone. The unique_ptr still owns the form and destroys it
        // when the test returns, before cleanup takes the window and its engine away.
        form->setParentItem(m_app->window->contentItem());
        // Puts the form above the window's own content.
        form->setZ(10);
        m_app->settle();
        auto* reason = named(form.get(), QStringLiteral("motivo"));
        QVERIFY(reason);
        reason->forceActiveFocus();
        for (const char c : {'D', 'o', 'l', 'o', 'r'})
            QTest::keyClick(m_app->window, c);
        QTest::keyClick(m_app->window, Qt::Key_Tab);
        // The focus may rest on an item inside the control, so the test asks for "within" rather
        // than for the control itself.
        QVERIFY(isWithin(m_app->window->activeFocusItem(), named(form.get(), QStringLiteral("after"))));
        // The first Tab moved the focus away, so it is put back before the other direction is
        // tried.
        reason->forceActiveFocus();
        QTest::keyClick(m_app->window, Qt::Key_Backtab);
        QVERIFY(isWithin(m_app->window->activeFocusItem(), named(form.get(), QStringLiteral("before"))));
        // The text is still the five letters typed: neither key left a tab character, and coming
        // back did not replace what was there.
        QCOMPARE(reason->property("text").toString(), QStringLiteral("Dolor"));
    }

    // The actions sheet shows its title at its top (the row it belongs to), named as a heading.
    void anActionSheetShowsItsTitle() {
        auto out = collect(ActionSheet::open(QStringLiteral("10:30 · Ana Quispe"),
                                  {{QStringLiteral("edit"), QStringLiteral("Editar cita"), QStringLiteral("edit")},
                                   {QStringLiteral("delete"), QStringLiteral("Eliminar"), QStringLiteral("delete"), true}}));
        m_app->settle(400);
        QObject* sheet = openPopup("ActionSheet");
        QVERIFY(sheet);
        // The title and the entries are both looked up below the content item, which is also the
        // frame for the positions compared further down.
        auto* content = sheet->property("contentItem").value<QQuickItem*>();
        auto* title = named(content, QStringLiteral("sheetTitle"));
        QVERIFY(title);
        QVERIFY(title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("10:30 · Ana Quispe"));
        // An item can be visible and still have no height, which would leave the title unreadable.
        QVERIFY(title->height() > 0);
        QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
        QCOMPARE(heading->role(), QAccessible::Heading);
        // Both entries lie below the title and inside the sheet.
        auto* remove = named(content, QStringLiteral("sheetEntry_delete"));
        QVERIFY(remove);
        // The point is the title's lower edge and the next one the entry's lower edge, both in the
        // content's coordinates. The entry's upper edge must not lie above the first, nor its
        // lower edge beyond the content's height. Items in different parents cannot be compared by
        // their own y.
        const QPointF top = title->mapToItem(content, QPointF(0, title->height()));
        const QPointF entry = remove->mapToItem(content, QPointF(0, remove->height()));
        QVERIFY(remove->mapToItem(content, QPointF(0, 0)).y() >= top.y());
        QVERIFY(entry.y() <= content->height());
        QTest::keyClick(m_app->window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
        // Closing the sheet without a choice gives an empty string where a chosen entry would give
        // its id.
        QCOMPARE(*out->value, QString());
    }

    // A sheet as tall as its rows where they fit (the whole menu at 800 px); where they do not,
    // they scroll, and the keyboard brings the focused row into view.
    void aSheetTallerThanItsRoomScrolls() {
        m_app->window->resize(420, 800);
        m_app->settle();
        QList<AppSection> all;
        for (const AppSectionInfo& info : appSections())
            all << info.section;
        // Two limits for the same menu in an 800 pixel window: 0.92 allows 736 pixels, enough for
        // all rows, and 0.4 allows 320, which is too little. In the second run the initial 0.55
        // lies above the limit, so the sheet opens at 0.4 × 800 = 320.
        for (const double max : {0.92, 0.4}) {
            auto* menu = new MobileMenuState(all, AppSection::home);
            auto out = collect(m_ui->sheet(QStringLiteral("MobileMenuSheet"), menu, {}, SheetOptions{0.55, 0.2, max}));
            m_app->settle(400);
            QObject* sheet = openPopup("MobileMenuSheet");
            QVERIFY(sheet);
            auto* content = sheet->property("contentItem").value<QQuickItem*>();
            auto* scroller = named(content, QStringLiteral("sheetScroller"));
            QVERIFY(scroller);
            // A row is known by its "section" property and by taking the focus with Tab, which
            // leaves out items that are mere parts of a row.
            const QList<QQuickItem*> rows =
                m_app->items([](QQuickItem* i) { return i->property("section").isValid() && i->activeFocusOnTab(); }, content);
            QCOMPARE(rows.size(), all.size());
            QQuickItem* last = rows.last();
            QCOMPARE(last->property("label").toString(), QStringLiteral("Ajustes"));
            // Measured in the scroller's coordinates, so scrolling changes the result. Half a
            // pixel is allowed at either edge for rounding.
            const auto inView = [&](QQuickItem* row) {
                const qreal top = row->mapToItem(scroller, QPointF(0, 0)).y();
                return top >= -0.5 && top + row->height() <= scroller->height() + 0.5;
            };
            if (max > 0.9) {
                QVERIFY2(inView(last), "Ajustes is cut off");
                // With all rows in view there is nothing to scroll, so the list must not react to
                // dragging.
                QVERIFY(!scroller->property("interactive").toBool());
            } else {
                QCOMPARE(sheet->property("height").toDouble(), 320.0);
                QVERIFY(scroller->property("interactive").toBool());
                // Checked before the keys are pressed; otherwise a last row that was in view from
                // the start would make the scrolling check worthless.
                QVERIFY(!inView(last));
                // Starts at 1 because the first row needs no step: with n rows, n - 1 presses lead
                // from the first to the last.
                for (int i = 1; i < rows.size(); ++i)
                    QTest::keyClick(m_app->window, Qt::Key_Down);
                QVERIFY(last->hasActiveFocus());
                QVERIFY2(inView(last), "the focused row was not scrolled into view");
            }
            // In the first run no key has moved the focus, so it is set here for both before Space
            // chooses the row.
            last->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(m_app->window, Qt::Key_Space);
            QVERIFY(QTest::qWaitFor([&] { return out->done; }, 5000));
            // The answer is the chosen section as a number. The last row, labelled Ajustes, stands
            // for the profile section.
            QCOMPARE(out->value->toInt(), int(AppSection::profile));
            // The menu state belongs to the test, and each run needs a new one because the old one
            // has already answered.
            delete menu;
        }
    }

    // Scroll bars, drop-down lists and the message bar have names for assistive technology.
    void popupsAndScrollBarsAreNamed() {
        QQmlComponent component(&m_app->engine);
        component.setData("import QtQuick\nimport Sanvira\nItem {\n"
                          "  width: 300; height: 200\n"
                          "  AppScrollBar { objectName: \"bar\"; height: 100 }\n"
                          "  SelectField { objectName: \"select\"; label: \"Método\"; options: [{label: \"Yape\"}] }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/tst_ui/Named.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(m_app->window->contentItem());
        m_app->settle();
        QCOMPARE(QAccessible::queryAccessibleInterface(named(root.get(), "bar"))->text(QAccessible::Name),
                 QStringLiteral("Desplazamiento"));
        // Looked up by its C++ class, as the item's object name belongs to the field and the
        // drop-down may lie deeper in it.
        const QList<QQuickItem*> combos =
            m_app->items([](QQuickItem* i) { return i->inherits("QQuickComboBox"); }, root.get());
        QCOMPARE(combos.size(), 1);
        QObject* popup = combos.first()->property("popup").value<QObject*>();
        QVERIFY(popup);
        // Called by name, since the popup's class is not part of Qt's public C++ interface.
        QMetaObject::invokeMethod(popup, "open");
        m_app->settle(300);
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(list && list->parentItem());
        // The name sits on the popup's own item, the parent of the list, and is the label of the
        // field it belongs to.
        QCOMPARE(QAccessible::queryAccessibleInterface(list->parentItem())->text(QAccessible::Name),
                 QStringLiteral("Método"));
        QMetaObject::invokeMethod(popup, "close");

        m_ui->showMessage(QStringLiteral("Cita guardada"), 2000);
        auto* bar = m_ui->host()->property("messageBar").value<QObject*>();
        QVERIFY(QTest::qWaitFor([&] { return bar->property("opened").toBool(); }, 2000));
        // The bar has two names: its frame says what kind of thing it is, and the content item
        // inside gives the message itself.
        auto* text = bar->property("contentItem").value<QQuickItem*>();
        QCOMPARE(QAccessible::queryAccessibleInterface(text->parentItem())->text(QAccessible::Name),
                 QStringLiteral("Mensaje"));
        QCOMPARE(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), QStringLiteral("Cita guardada"));
    }

    void datePickerState() {
        // The starting date lies after the last allowed day, so the picker must move it to 30 June
        // and open on that month.
        DatePickerState picker(QDate(2026, 8, 15), QDate(2026, 3, 2), QDate(2026, 6, 30));
        QCOMPARE(picker.selected(), QDate(2026, 6, 30)); // clamped to the last day
        QCOMPARE(picker.monthTitle(), QStringLiteral("junio 2026"));
        QVERIFY(!picker.canGoNext());
        // Three steps lead from June to March, the month of the first allowed day. The other seven
        // must do nothing, so the month stays at 2.
        for (int i = 0; i < 10; ++i)
            picker.previousMonth();
        QCOMPARE(picker.month(), 2); // March, 0-based
        QVERIFY(!picker.canGoPrevious());
        // The limit applies within the month too: the range starts on 2 March, so the 1st is
        // refused and the 2nd is allowed.
        QVERIFY(!picker.isSelectableDay(2026, 2, 1));
        QVERIFY(picker.isSelectableDay(2026, 2, 2));
        picker.selectDay(2026, 2, 1); // refused
        QCOMPARE(picker.selected(), QDate(2026, 6, 30));
        // The selection follows even though it was last in June; 4 March 2026 is a Wednesday.
        picker.selectDay(2026, 2, 4);
        QCOMPARE(picker.selectedText(), QStringLiteral("Mié, 4 de mar."));
    }

    void timePickerState() {
        TimePickerState clock(QTime(7, 5));
        QCOMPARE(clock.timeText(), QStringLiteral("07:05"));
        // Values out of range are pulled to the nearest limit instead of wrapping round: hour 25
        // becomes 23 and minute -3 becomes 0. The text keeps two digits for each part.
        clock.setHour(25);
        clock.setMinute(-3);
        QCOMPARE(clock.timeText(), QStringLiteral("23:00"));
    }
};

QTEST_MAIN(TestUi)
#include "tst_ui.moc"
