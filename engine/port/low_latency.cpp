/*
 * Turns the driver's ASYNC_LOW_LATENCY flag on for a port and off again at the end, by reading the
 * serial settings with TIOCGSERIAL, editing the flag and writing them back with TIOCSSERIAL.
 * requestLowLatency records whether it switched the flag on. restoreLatency clears it only then.
 */
#include "low_latency.h"

#include "zumo/retry.h"

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace zumo::port {

namespace {

// The kernel's "no such ioctl" before it is turned into ENOTTY; some
// drivers let it through.
constexpr int kNoIoctlCommand = 515;

int serialIoctl(int fd, unsigned long request, serial_struct &info)
{
    const int rc = retryOnInterrupt([&] { return ::ioctl(fd, request, &info); });
    // Gives 0 on success, else the errno the ioctl left, so callers test one number.
    return rc == 0 ? 0 : errno;
}

} // namespace

bool unsupportedSerialRequest(int error)
{
    return error == ENOTTY || error == EINVAL || error == kNoIoctlCommand || error == EOPNOTSUPP || error == EPERM ||
        error == EACCES;
}

LowLatencyRequest requestLowLatency(int fd)
{
    LowLatencyRequest request;
    serial_struct info{};
    int error = serialIoctl(fd, TIOCGSERIAL, info);
    // When the flag is already on, nothing is written and changed stays false, so restoreLatency
    // leaves the flag as it found it.
    if (error == 0 && (info.flags & ASYNC_LOW_LATENCY) == 0) {
        info.flags |= ASYNC_LOW_LATENCY;
        error = serialIoctl(fd, TIOCSSERIAL, info);
        request.changed = error == 0;
    }
    // A "not supported" or refused answer leaves error 0, so the open goes on.
    if (error != 0 && !unsupportedSerialRequest(error))
        request.error = error;
    return request;
}

void restoreLatency(int fd, const LowLatencyRequest &request)
{
    if (!request.changed)
        return;
    serial_struct info{};
    if (serialIoctl(fd, TIOCGSERIAL, info) != 0)
        return;
    info.flags &= ~ASYNC_LOW_LATENCY;
    serialIoctl(fd, TIOCSSERIAL, info);
}

} // namespace zumo::port
