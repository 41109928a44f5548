// Placeholder until the office program hand-off lands.
#include "form_main.h"

namespace dalvex {
bool FormMain::runOfficeProgram(bool, const QString &, const QString &) { return false; }
} // namespace dalvex
