// The PC sends one file to the terminal: calls it with ENQ, sends the header
// block and one data block per record, each until the terminal acknowledges
// it, then closes with EOT. Returns Er_NOERROR or the code that ended the
// run: Er_NOFILE, Er_RECORDS, Er_SNDTIMEOUT, Er_SNDNAK, Er_EOT, Er_PORTLOST,
// Er_PATH, Er_RECFORMAT or Er_ABORT.
#pragma once

#include "run_context.h"

namespace zumo::protocol {

int sendFile(RunContext &ctx);

} // namespace zumo::protocol
