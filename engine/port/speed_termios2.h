// Kernel-only serial requests: rates termios has no constant for, and the
// driver's overrun counters.
//
// The kernel's termios headers clash with glibc's <termios.h>, so they are
// seen by speed_termios2.cpp alone; this header shares no termios type.
#pragma once

#include <cstdint>
#include <optional>

namespace zumo::port {

// Sets both directions of the line on `fd` to `baud` bit/s through termios2
// and BOTHER, leaving every other setting as it is. True only when the
// driver took it and reports back a rate within kSpeedTolerancePercent of
// `baud` (a UART divides its clock, so an exact rate is not always
// possible; an asynchronous frame tolerates a few percent).
bool setOtherSpeed(int fd, std::uint32_t baud);
inline constexpr std::uint32_t kSpeedTolerancePercent = 3;

// The output rate the driver reports for `fd`, or nothing when it cannot be
// read.
std::optional<std::uint32_t> currentSpeed(int fd);

// Characters the driver lost to overruns so far (hardware and buffer), or
// nothing where the driver keeps no such count (a pseudo-terminal).
std::optional<std::uint64_t> overrunCount(int fd);

} // namespace zumo::port
