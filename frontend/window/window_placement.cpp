/*
 * Converts between twips and pixels at the logical DPI of a widget's screen, and works out
 * top-left corners that centre a window on its screen, centre it over an owner, or put it against
 * the right screen edge. Every helper finds its screen through screenOf: the widget's own screen,
 * then the primary screen, then fixed numbers (96 DPI, an 800 by 600 rectangle at the origin) when
 * no screen exists. Window sizes come from outerSize, which gives the frame once the window is
 * visible and the polished layout's minimum before that. placeAndShow combines these: it moves the
 * window by twips, shows it, then centres it again by the real frame.
 */
#include "window_placement.h"

#include <algorithm>

#include "command_line.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <cmath>

namespace dalvex {
namespace {

// Twips per inch, so pixels = twips × dpi / 1440 and twips = pixels × 1440 / dpi.
constexpr double kTwipsPerInch = 1440.0;

// The result can still be null when the application has no screen; every caller tests it before
// use.
const QScreen *screenOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

double dpiX(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    // With no screen, 96 logical dots per inch are assumed so the conversions still give a number.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY(const QWidget *widget)
{
    const QScreen *screen = screenOf(widget);
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Multiplies before dividing, in double, then rounds halves away from zero. For example, 1440
// twips at 96 DPI give 1440 × 96 / 1440 = 96 pixels, and 100 pixels at 120 DPI give 100 × 1440 /
// 120 = 1200 twips.
int scaled(int value, double numerator, double denominator)
{
    return static_cast<int>(std::lround(value * numerator / denominator));
}

QRect screenRect(const QWidget &window)
{
    const QScreen *screen = screenOf(&window);
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// The outer size once the window system has framed the window. Before that
// the client size is all there is, and a window whose layout needs more
// than it was resized to will grow to its layout's minimum when shown.
QSize outerSize(const QWidget &window)
{
    if (window.isVisible())
        return window.frameGeometry().size();
    window.ensurePolished(); // the style's fonts and margins, as when shown
    // expandedTo keeps the larger value in each dimension: a 300x200 window whose layout needs
    // 350x150 is measured as 350x200.
    return window.size().expandedTo(window.minimumSizeHint());
}

} // namespace

int twipsToPixelsX(int twips, const QWidget *widget) { return scaled(twips, dpiX(widget), kTwipsPerInch); }
int twipsToPixelsY(int twips, const QWidget *widget) { return scaled(twips, dpiY(widget), kTwipsPerInch); }
int pixelsToTwipsX(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiX(widget)); }
int pixelsToTwipsY(int pixels, const QWidget *widget) { return scaled(pixels, kTwipsPerInch, dpiY(widget)); }

QPoint centredPosition(const QRect &screen, const QSize &window)
{
    // Integer division truncates, and a window larger than the screen gets a negative offset. For
    // example, a 1920x1080 screen at (0,0) and an 800x600 window give (560, 240).
    return {screen.x() + (screen.width() - window.width()) / 2, screen.y() + (screen.height() - window.height()) / 2};
}

QPoint centredOnScreen(const QWidget &window) { return centredPosition(screenRect(window), outerSize(window)); }

void placeAndShow(QWidget &window, QString &posX, QString &posY)
{
    const bool centreX = posX.isEmpty();
    const bool centreY = posY.isEmpty();
    // Taken before the frame exists, from the client or layout size; it seeds the empty
    // coordinates only.
    const QPoint centred = centredOnScreen(window);
    if (centreX)
        posX = QString::number(pixelsToTwipsX(centred.x(), &window));
    if (centreY)
        posY = QString::number(pixelsToTwipsY(centred.y(), &window));
    // Centred coordinates also go through twips and back, so they can be off by the rounding of
    // two conversions until the move after show.
    window.move(twipsToPixelsX(toWholeNumber(posX), &window), twipsToPixelsY(toWholeNumber(posY), &window));
    window.show();
    // The window frame is known only now: centre by the outer size.
    if (centreX || centreY) {
        const QPoint framed = centredOnScreen(window);
        // Only the axes that were empty are moved again; a stored coordinate keeps the position
        // the first move gave it.
        window.move(centreX ? framed.x() : window.x(), centreY ? framed.y() : window.y());
    }
}

QPoint againstRightEdge(const QWidget &window, int twipsAboveBottom)
{
    const QRect screen = screenRect(window);
    const QSize size = outerSize(window);
    // The right edge touches the screen's right edge. For example, on a 1920x1080 screen at 96
    // DPI, a 400x300 window with 1440 twips gives (1520, 1080 − 300 − 96) = (1520, 684).
    return {screen.x() + screen.width() - size.width(),
        screen.y() + screen.height() - size.height() - twipsToPixelsY(twipsAboveBottom, &window)};
}

QPoint centredOverPosition(const QRect &screen, const QRect &owner, const QSize &window)
{
    const QPoint centred = centredPosition(owner, window);
    // Each coordinate is limited to [screen start, screen end − window size], and max is applied
    // last, so a window larger than the screen is pinned to the screen's top-left corner. For
    // example, an owner at (100,100) of size 400x300 with an 800x600 window centres at (−100,
    // −50), which is clamped to (0, 0).
    const int x = std::max(screen.x(), std::min(centred.x(), screen.x() + screen.width() - window.width()));
    const int y = std::max(screen.y(), std::min(centred.y(), screen.y() + screen.height() - window.height()));
    return {x, y};
}

QPoint centredOver(const QWidget &window, const QWidget *owner)
{
    // A null or hidden owner falls back to centring on the window's own screen.
    if (owner == nullptr || !owner->isVisible())
        return centredOnScreen(window);
    // The clamping uses the window's screen, not the owner's, and the owner's frame geometry,
    // which includes its decorations.
    return centredOverPosition(screenRect(window), owner->frameGeometry(), outerSize(window));
}

} // namespace dalvex
