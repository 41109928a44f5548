// Placeholder until the language tables land.
#include "language.h"

namespace dalvex {
void SpremembaZASLONA(QWidget &, int) {}
void applyFixedCaptions(QWidget &) {}
int twipsToPixelsX(int twips, const QWidget *) { return twips / 15; }
int twipsToPixelsY(int twips, const QWidget *) { return twips / 15; }
int pixelsToTwipsX(int pixels, const QWidget *) { return pixels * 15; }
int pixelsToTwipsY(int pixels, const QWidget *) { return pixels * 15; }
QPoint centredOnScreen(const QWidget &) { return {}; }
} // namespace dalvex
