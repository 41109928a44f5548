// Placement of the program's windows. Positions are stored in twips (1440
// per logical inch of the screen), as the settings file has always kept them.
#pragma once

#include <QPoint>
#include <QString>

class QRect;
class QSize;
class QWidget;

namespace dalvex {

// Conversions at the logical DPI of the widget's screen (the primary screen
// for a null widget), rounded to the nearest whole unit.
int twipsToPixelsX(int twips, const QWidget *widget);
int twipsToPixelsY(int twips, const QWidget *widget);
int pixelsToTwipsX(int pixels, const QWidget *widget);
int pixelsToTwipsY(int pixels, const QWidget *widget);

// Top-left corner that centres a window of `window` size on `screen`:
// (screen - window) / 2 both ways, from the screen's own corner.
QPoint centredPosition(const QRect &screen, const QSize &window);
// Top-left corner that centres `window` on its screen, by the size it has
// (or, not yet shown, the size its layout will give it).
QPoint centredOnScreen(const QWidget &window);
// Top-left corner that puts `window` against the right edge of its screen,
// `twipsAboveBottom` above the bottom edge.
QPoint againstRightEdge(const QWidget &window, int twipsAboveBottom);
// Top-left corner that centres a window of `window` size over `owner`,
// moved back onto `screen` where it would stick out.
QPoint centredOverPosition(const QRect &screen, const QRect &owner, const QSize &window);
// Centred over `owner` (the main window) when it is shown, else on the screen.
QPoint centredOver(const QWidget &window, const QWidget *owner);
// Moves `window` to the stored position in twips and shows it. An empty
// coordinate centres the window that way, by its outer size once it is
// shown, and takes the centred value in twips.
void placeAndShow(QWidget &window, QString &posX, QString &posY);

} // namespace dalvex
