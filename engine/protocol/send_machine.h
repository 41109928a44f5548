// download: the PC sends one file to the terminal (states DS10..DQUIT).
// Returns 0, 1, 3, 52, 54, 55, 71, 76 or 90.
#pragma once

#include "run_context.h"

namespace zumo::protocol {

int download(RunContext &ctx);

} // namespace zumo::protocol
