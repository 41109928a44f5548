// Placeholder until the transfer commands land.
#include "engine_binding.h"
#include "form_main.h"

namespace dalvex {
void FormMain::applyPortOverride() {}
int FormMain::runEngine(const QString &, int) { return kEngineMissing; }
void FormMain::pauseWithEvents(int, int) {}
} // namespace dalvex
