/* ptyfix.so: LD_PRELOAD shim for running lrzsz over a pseudo-terminal pair.
 *
 * lrzsz flushes its tty right after answering and at exit. On a real port
 * that discards only line noise; on a pty the peer answers within
 * microseconds, and a flush on the slave also throws away what the other end
 * has not read yet (its final ACK, or a whole block). A clean pty has no
 * noise, so the shim turns the flushes into no-ops. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

int tcflush(int fd, int queue)
{
    (void)fd;
    (void)queue;
    return 0;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (request == TCFLSH)
        return 0;
    if (!real)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return real(fd, request, arg);
}
