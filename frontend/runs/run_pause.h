// A pause inside a run that keeps the window live.
#pragma once

#include "run_host.h"

namespace dalvex {

// Pauses `count` times for `eachMs` ms, processing the window's events after
// each; the wait blocks, it never spins.
void pauseWithEvents(RunHost &host, int count, int eachMs);

} // namespace dalvex
