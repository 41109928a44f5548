// Language of the operator's texts and placement of the windows.
//
// SpremembaZASLONA sets the language-dependent captions of the main window
// (found by object name: CmdIZLAZ, FrameCOM, FrameHITROST, mnuNAV,
// LabelAKTIV, CheckIdVnos, CheckIDpreverjanje) and redraws it.
// applyFixedCaptions sets the captions that are the same in both languages.
// Positions are kept in twips (1440 per logical inch of the screen).
//
// A caption is the text of a button, label, action or menu, or the title of
// a group box; setCaption and caption work on any of those and ignore other
// objects. Controls that the window lacks are skipped.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QObject;

namespace dalvex {

void SpremembaZASLONA(QWidget &formMain, int language);
// Run before start-up fills the version labels: it puts their placeholder
// texts back.
void applyFixedCaptions(QWidget &formMain);

void setCaption(QObject *control, const QString &text);
QString caption(const QObject *control); // empty for objects without one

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
// `twipsAboveBottom` above the bottom edge (the log viewer uses 550).
QPoint againstRightEdge(const QWidget &window, int twipsAboveBottom);
// Moves `window` to the stored position in twips and shows it. An empty
// coordinate centres the window that way, by its outer size once it is
// shown, and takes the centred value in twips.
void placeAndShow(QWidget &window, QString &posX, QString &posY);

} // namespace dalvex
