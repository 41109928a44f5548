// A system call interrupted by a signal before it did anything is simply
// made again: the one loop for every call of the engine and the tools that
// may fail with EINTR.
#pragma once

#include <cerrno>

#if !defined(_WIN32)
#include <sys/ioctl.h>
#endif

namespace zumo {

// Calls `call` until it returns something other than -1 with errno EINTR,
// and returns that.
template <typename Call>
auto retryOnInterrupt(Call call)
{
    auto rc = call();
    while (rc == -1 && errno == EINTR)
        rc = call();
    return rc;
}

#if !defined(_WIN32)
// ioctl(2), made again when a signal interrupted it.
template <typename... Arg>
int ioctlRetry(int fd, unsigned long request, Arg... arg)
{
    return retryOnInterrupt([&] { return ::ioctl(fd, request, arg...); });
}
#endif

} // namespace zumo
