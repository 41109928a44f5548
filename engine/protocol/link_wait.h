// The one wait of the protocol machines: next byte, abort or time-out.
//
// nextEvent() returns a good byte as soon as one is waiting (bytes the port
// flags as damaged are dropped here). When none is waiting it pumps the
// progress view, reports an abort, reports a port that went away, reports
// the timer's expiry, and otherwise
// sleeps on the link for a few milliseconds at most, so an idle wait costs
// next to no CPU and a byte or an Abort click is seen within milliseconds.
// Once a sleep has brought nothing, the context's whileQuiet work runs
// before each further sleep.
//
// sendControl()/sendBlock() wait the write delay, then write. Both count
// what they write in the run's tally; sendControl also counts the NAKs and
// ENQs it sends, nextEvent every byte it reads.
#pragma once

#include "frame.h"
#include "run_context.h"

#include <cstdint>
#include <span>

namespace zumo::protocol {

struct LinkEvent {
    enum class Kind : std::uint8_t { Byte, Abort, PortLost, Expired };
    Kind kind;
    std::uint8_t byte = 0;
};

LinkEvent nextEvent(RunContext &ctx);

// Pumps once and tells whether an abort is pending.
bool pumpAndCheckAbort(RunContext &ctx);

int sendBlock(RunContext &ctx, std::span<const std::uint8_t> bytes);
int sendControl(RunContext &ctx, std::uint8_t code, TerminalId id);

} // namespace zumo::protocol
