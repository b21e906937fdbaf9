#pragma once

// A person at a real Qt Quick window offscreen: finds items as they are shown, clicks, types,
// presses keys and presses controls the way assistive technology does. Each input is followed by
// `afterInput` ms of the event loop (transitions, bindings, a frame). Header only, for targets
// that link Qt Quick.

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <functional>

class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* shown = nullptr, int settleAfterInput = 60)
        : window(shown), afterInput(settleAfterInput) {}

    template <typename T> T* find(const QString& name = {}) const { return window->findChild<T*>(name); }
    // Items by the visual tree (delegates of views have no QObject parent to be found by), under
    // `root` or the whole window.
    QList<QQuickItem*> items(const std::function<bool(QQuickItem*)>& wanted, QQuickItem* root = nullptr) const {
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (wanted(item))
                found << item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        if (QQuickItem* top = root ? root : window->contentItem())
            walk(top);
        return found;
    }
    // Lets bindings, popups' transitions and a frame run.
    void settle(int ms = 120) const {
        window->update();
        QTest::qWait(ms);
    }

    // Lets the event loop run until `done` (or the time is up), a frame at a time; answers `done`.
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000) const {
        for (QElapsedTimer wait; !done();) {
            if (!wait.isValid())
                wait.start();
            if (wait.elapsed() >= timeoutMs)
                return false;
            settle(50);
        }
        return true;
    }

    // The one visible item of that name (nullptr when none or several).
    QQuickItem* named(const QString& name) const {
        const QList<QQuickItem*> found = items([&](QQuickItem* i) { return i->objectName() == name && i->isVisible(); });
        return found.size() == 1 ? found.first() : nullptr;
    }
    // The one visible button with that text.
    QQuickItem* button(const QString& text) const {
        const QList<QQuickItem*> found = items([&](QQuickItem* i) {
            return i->inherits("QQuickAbstractButton") && i->isVisible() && i->property("text").toString() == text;
        });
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Whether a visible item shows exactly that text.
    bool shows(const QString& text) const {
        return !items([&](QQuickItem* i) { return i->isVisible() && i->property("text").toString() == text; })
                    .isEmpty();
    }
    // The text of the named item, "<hidden>" when it is not shown.
    QString textOf(const QString& name) const {
        QQuickItem* item = named(name);
        return item ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    // Whether the keyboard is in the named item (or a part of it).
    bool typingInto(const QString& name) const {
        QQuickItem* item = named(name);
        QQuickItem* focus = window->activeFocusItem();
        return item && focus && (item == focus || item->isAncestorOf(focus));
    }

    // The middle of the item in the window, `dy` below it.
    static QPoint centreOf(const QQuickItem* item, qreal dy = 0) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2 + dy)).toPoint();
    }
    void click(const QQuickItem* item, qreal dy = 0) {
        QVERIFY(item);
        clickAt(centreOf(item, dy));
    }
    void clickAt(QPoint point) {
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        settle(afterInput);
    }
    // Notches of the mouse wheel over an item; positive turns towards the user (later values).
    void turn(const QQuickItem* item, int notches) {
        const QPointF pos = centreOf(item);
        QWheelEvent event(pos, window->mapToGlobal(pos), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
        settle(afterInput);
    }
    void keys(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = {}) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(window, key, modifiers);
        settle(afterInput);
    }
    // Types Latin-1 text key by key.
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        settle(afterInput);
    }
    // Presses a control the way assistive technology does (its accessible press action).
    void press(QQuickItem* item) {
        QVERIFY(item);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(afterInput);
    }

    QQuickWindow* window = nullptr;
    int afterInput = 60;
};
