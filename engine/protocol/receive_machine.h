// receiveFile: the PC receives one file from the terminal. Returns the run's
// result: Er_NOERROR, or 2, 51, 53, 56, 70, 71, 72, 77 or 90.
#pragma once

#include "run_context.h"

#include "zumo/result_codes.h"

namespace zumo::protocol {

ResultCode receiveFile(RunContext &ctx);

} // namespace zumo::protocol
