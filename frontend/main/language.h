// Language of the operator's texts and placement of the windows.
//
// SpremembaZASLONA sets the language-dependent captions of the main window
// (found by object name: CmdIZLAZ, FrameCOM, FrameHITROST, mnuNAV,
// LabelAKTIV, CheckIdVnos, CheckIDpreverjanje) and redraws it.
// applyFixedCaptions sets the captions that are the same in both languages.
// Positions are kept in twips (1440 per logical inch of the screen).
#pragma once

#include <QPoint>
#include <QWidget>

namespace dalvex {

void SpremembaZASLONA(QWidget &formMain, int language);
void applyFixedCaptions(QWidget &formMain);

int twipsToPixelsX(int twips, const QWidget *widget);
int twipsToPixelsY(int twips, const QWidget *widget);
int pixelsToTwipsX(int pixels, const QWidget *widget);
int pixelsToTwipsY(int pixels, const QWidget *widget);

// Top-left corner that centres `window` on its screen.
QPoint centredOnScreen(const QWidget &window);

} // namespace dalvex
