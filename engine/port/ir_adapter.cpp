// Placeholder until the infrared adapter loader lands.
#include "ir_adapter.h"

namespace zumo::port {
int initInfraredAdapter(const std::string &, int) { return 81; }
} // namespace zumo::port
