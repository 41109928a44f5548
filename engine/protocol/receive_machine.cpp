// Placeholder until the receiving machine lands.
#include "receive_machine.h"

namespace zumo::protocol {
int upload(RunContext &) { return 51; }
} // namespace zumo::protocol
