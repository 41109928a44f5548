// Creating the progress view of one run.
//
// With a QApplication in the process: the counter window (kind 1) or the bar
// window (kind 2) as a Qt dialog owned by `owner` (a QWidget*, or null),
// placed by the run's X and Y, captioned for the direction; kind 0 shows no
// window but still pumps Qt events. Without a QApplication: headless, a
// counter or bar line on standard error only when it is a terminal, and
// Ctrl-C acting as the Abort button while the view lives (the previous
// SIGINT disposition is restored when it is destroyed).
// The Abort button and Ctrl-C set `abortCode` to 90.
//
// Returns the view, or nullptr with `result` set to 99 when a window was
// asked for and cannot be created.
#pragma once

#include "progress_view.h"
#include "settings.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zumo::progress {

std::unique_ptr<core::ProgressView> createProgressView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, void *owner, int &result);

} // namespace zumo::progress
