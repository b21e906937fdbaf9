/*
 * Decides where the main window opens and records how it was left. restore() reads the saved
 * rectangle and maximised flag, passes the rectangle with the screens' available areas through
 * placement(), and applies the result. placement() is pure calculation, while save() writes the
 * same two settings keys for the next run.
 */
#include "platform/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kMaximizedKey = QStringLiteral("window/maximized");
// A window must show at least this much of itself on a screen to be put back there.
constexpr int kMinVisible = 120;

QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Sanvira"),
                     QStringLiteral("Sanvira"));
}
} // namespace

namespace windowgeometry {

QRect placement(const QRect& saved, const QList<QRect>& availableScreens, const QSize& defaultSize) {
    const QRect first =
        availableScreens.isEmpty() ? QRect(QPoint(0, 0), defaultSize) : availableScreens.first();
    auto centred = [&](QSize size, const QRect& screen) {
        size = size.boundedTo(screen.size());
        QRect r(QPoint(0, 0), size);
        r.moveCenter(screen.center());
        return r;
    };
    // A first run has no saved value, so the rectangle is invalid and the default size is used.
    if (!saved.isValid() || saved.width() < 100 || saved.height() < 100)
        return centred(defaultSize, first);
    for (const QRect& screen : availableScreens) {
        // The first screen in list order showing enough wins, not the one with the largest
        // overlap. On a 1920 by 1080 screen, a window saved with its left edge at 1850 shows 70
        // pixels and is passed over.
        const QRect visible = screen.intersected(saved);
        if (visible.width() < kMinVisible || visible.height() < kMinVisible)
            continue;
        // Shrink to the screen, then slide inside it.
        QRect r(saved.topLeft(), saved.size().boundedTo(screen.size()));
        // A window 1000 wide saved at x 1500 on a 1920 wide screen ends at 2499, so it slides back
        // to x 920.
        if (r.right() > screen.right())
            r.moveRight(screen.right());
        if (r.bottom() > screen.bottom())
            r.moveBottom(screen.bottom());
        if (r.left() < screen.left())
            r.moveLeft(screen.left());
        if (r.top() < screen.top())
            r.moveTop(screen.top());
        return r;
    }
    // A usable size whose screen has gone is kept, cut to the first screen.
    return centred(saved.size(), first);
}

void restore(QWindow* window, const QSize& defaultSize) {
    QSettings s = settings();
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect rect = placement(s.value(kGeometryKey).toRect(), screens, defaultSize);
    window->setGeometry(rect);
    if (s.value(kMaximizedKey, false).toBool())
        window->setWindowStates(Qt::WindowMaximized);
}

void save(QWindow* window) {
    QSettings s = settings();
    // Full screen counts as maximised, so such a window reopens maximised.
    const bool maximized = window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // The normal geometry of a maximised window is not known to QWindow: keep the last one saved.
    if (!maximized)
        s.setValue(kGeometryKey, window->geometry());
    s.setValue(kMaximizedKey, maximized);
}

} // namespace windowgeometry
