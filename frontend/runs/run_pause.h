// Pauses inside a run that keep the window live: `count` short sleeps, the
// window's events processed after each. A pause blocks; it never spins.
#pragma once

#include "run_host.h"

namespace dalvex {

struct Pause {
    int count;
    int eachMs;
};

// After a transfer that worked (before its file is archived) and after each
// line of an unattended receive list: the terminal ends the session it just
// closed and is ready to be called again; the window shows the result
// meanwhile.
inline constexpr Pause kAfterTransfer{50, 10}; // about 0.5 s
// After the last line of an unattended receive list (and its
// kAfterTransfer), before the copy step: the same settling, shorter.
inline constexpr Pause kAfterReceiveList{50, 5}; // about 0.25 s
// Before a cycle sends "OKVSE.DAT": the terminal's previous session ends
// before the status file goes out.
inline constexpr Pause kBeforeCycleStatus{100, 10}; // about 1 s
// The wake-up line just opened, and again after the first "WAKE": the
// adapter and the terminal's line settle before the calls go on.
inline constexpr Pause kWakeLineSettle{50, 10}; // about 0.5 s

void pauseWithEvents(RunHost &host, Pause pause);

} // namespace dalvex
