#pragma once

#include <QPointer>

class QObject;
class ScreenState;

// The "still there" rule, in one place. Taken before a co_await and tested after it: true while
// the object is alive and, when it belongs to a screen, that screen's page has not been taken
// down (a page goes a moment before its state is deleted, see LiveDataMixin::pageGone). Whoever
// holds a false one changes nothing: a late reply or a dialog closing late is dropped.
//
// - a screen's state: StillShown(screen) (or screen->stillShown());
// - a dialog's state, which goes with its dialog: StillShown(this);
// - a part of a screen (a form inside a page): StillShown(this, screen).
class StillShown {
public:
    explicit StillShown(QObject* object);
    explicit StillShown(ScreenState* screen);
    StillShown(QObject* part, ScreenState* screen);

    explicit operator bool() const;

private:
    QPointer<QObject> m_object;
    QPointer<ScreenState> m_screen;
    bool m_onScreen = false;
};
