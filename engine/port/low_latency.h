// The driver's low-latency mode for the run.
//
// A USB serial adapter holds received bytes until its latency timer runs
// out (16 ms by default on common chips) before passing them on; a
// stop-and-wait transfer pays that on every reply. Asking the driver for
// ASYNC_LOW_LATENCY makes such drivers set the timer to its least (1 ms);
// a UART driver takes the flag as well.
//
// Kept apart from the termios code: the kernel's serial header is seen here
// only.
#pragma once

namespace zumo::port {

struct LowLatencyRequest {
    bool changed = false; // the flag was off and is now on: clear it again at the end
    int error = 0;        // errno of a failure that is no "not supported" answer
};

// Turns the flag on for `fd`. A port that knows no such request (a
// pseudo-terminal, a driver without it) or refuses it to this user is left
// as it is, without an error.
LowLatencyRequest requestLowLatency(int fd);

// Puts the flag back off where requestLowLatency turned it on. Failures are
// ignored: the port may already be gone.
void restoreLatency(int fd, const LowLatencyRequest &request);

// True when `error` from an ioctl only says the port has no such request
// or does not let this user make it.
bool unsupportedSerialRequest(int error);

} // namespace zumo::port
