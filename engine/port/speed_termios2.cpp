// The only file that includes kernel termios headers: <asm/termbits.h>
// defines its own `struct termios` and would clash with glibc's.
#include "speed_termios2.h"

#include "zumo/retry.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace zumo::port {

namespace {

bool closeEnough(std::uint32_t got, std::uint32_t want)
{
    const std::uint64_t diff = got > want ? got - want : want - got;
    return diff * 100 <= std::uint64_t{want} * kSpeedTolerancePercent;
}

} // namespace

bool setOtherSpeed(int fd, std::uint32_t baud)
{
    if (baud == 0)
        return false; // a zero rate means hang up, never a line speed
    struct termios2 tio { };
    if (ioctlRetry(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    if (ioctlRetry(fd, TCSETS2, &tio) != 0)
        return false;

    // A driver may quietly round or ignore the rate: believe only what it
    // reports back.
    struct termios2 back { };
    if (ioctlRetry(fd, TCGETS2, &back) != 0)
        return false;
    return closeEnough(back.c_ospeed, baud) && closeEnough(back.c_ispeed, baud);
}

std::optional<std::uint32_t> currentSpeed(int fd)
{
    struct termios2 tio { };
    if (ioctlRetry(fd, TCGETS2, &tio) != 0)
        return std::nullopt;
    return tio.c_ospeed;
}

std::optional<std::uint64_t> overrunCount(int fd)
{
    struct serial_icounter_struct counts { };
    if (ioctlRetry(fd, TIOCGICOUNT, &counts) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(static_cast<unsigned>(counts.overrun)) +
        static_cast<std::uint64_t>(static_cast<unsigned>(counts.buf_overrun));
}

} // namespace zumo::port
