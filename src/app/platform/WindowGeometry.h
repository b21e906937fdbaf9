#pragma once

#include <QList>
#include <QRect>

class QWindow;

// The main window's size and position, kept between runs in the user's settings.
namespace windowgeometry {

// Where a saved frame may be shown: the saved one when enough of it lies on one of the screens'
// available areas, shrunk to fit that screen; otherwise the default size centred on the first
// screen. An invalid saved rectangle gives the default.
QRect placement(const QRect& saved, const QList<QRect>& availableScreens, const QSize& defaultSize);

// Restores the saved geometry (and the maximised state) before the window is first shown.
void restore(QWindow* window, const QSize& defaultSize);
// Saves the window's normal geometry and whether it is maximised.
void save(QWindow* window);

} // namespace windowgeometry
