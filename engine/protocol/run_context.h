// RunContext: what the protocol machines are given by the run.
//
// The machines see the port only through Link, time only through the
// transfer timer, and the user only through the progress view and the abort
// code. Nothing here knows of Qt, termios or signals.
#pragma once

#include "link.h"
#include "progress_view.h"
#include "run_report.h"
#include "settings.h"
#include "transfer_timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zumo::protocol {

struct RunContext {
    core::TransferSettings &settings;
    core::Link &link;
    core::TransferTimer &timer;
    core::ProgressView &view;
    std::atomic<std::uint8_t> &abortCode;
    char *resultBuffer = nullptr; // the caller's; may be null

    // Free bytes on the file system holding `directory`; the run passes the
    // real query, tests may pass their own.
    std::function<std::uint64_t(const std::string &directory)> freeSpace;

    // What the run did on the line, counted where bytes, blocks, replies and
    // time-outs pass (link_wait and the two machines).
    core::RunTally tally{};

    // Run by a wait after a whole sleep on the link brought nothing: work
    // that can wait while bytes flow (writing out gathered records).
    std::function<void()> whileQuiet{};

    // Bytes read since the view was last pumped (link_wait pumps every few
    // hundred, so Abort still works while bytes stream in).
    unsigned bytesSincePump = 0;
};

} // namespace zumo::protocol
