// upload: the PC receives one file from the terminal (states S11..UQUIT).
// Returns 0, 2, 51, 53, 70, 71, 72, 77 or 90.
#pragma once

#include "run_context.h"

namespace zumo::protocol {

int upload(RunContext &ctx);

} // namespace zumo::protocol
