// Placeholder until the viewers land.
#include "viewers.h"

namespace dalvex {
void openLogViewer(QWidget *, const QString &, int) {}
void openInstructions(QWidget *, const QString &, int) {}
void openAbout(QWidget *) {}
} // namespace dalvex
