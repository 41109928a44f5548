// Placeholder until the sending machine lands.
#include "send_machine.h"

namespace zumo::protocol {
int download(RunContext &) { return 52; }
} // namespace zumo::protocol
