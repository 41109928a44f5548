// Placeholder until the identity check lands.
#include "form_main.h"

namespace dalvex {
void FormMain::CheckTerminalId(int) {}
} // namespace dalvex
