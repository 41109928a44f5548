// Placeholder until cycle mode and wake-up land.
#include "form_main.h"

namespace dalvex {
void FormMain::DelajKroge() {}
void FormMain::DelajWakeUp() {}
} // namespace dalvex
