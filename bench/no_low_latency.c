/* Preloaded into zumow by guest_usb.py: TIOCSSERIAL answers "not a tty", so
 * the engine runs without the driver's low-latency flag, as on a driver
 * that lacks it. Every other ioctl passes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (request == TIOCSSERIAL) {
        errno = ENOTTY;
        return -1;
    }
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return real(fd, request, arg);
}
