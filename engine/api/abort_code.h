// The engine's abort code: 0, or 90 once an abort was asked for.
//
// Set by AbortZumo, the Abort button and Ctrl-C in headless mode; cleared
// when a run starts; read by every wait. Atomic so that a caller on another
// thread (a script binding) can still ask for the abort safely.
#pragma once

#include <atomic>
#include <cstdint>

namespace zumo::api {

std::atomic<std::uint8_t> &abortCode();

} // namespace zumo::api
