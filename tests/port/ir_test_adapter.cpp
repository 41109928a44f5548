// A stand-in infrared adapter library. IR_ANSWER is what InitIrDevice
// answers; with IR_NEEDS_OPEN_FD it answers 3 unless handed an open
// descriptor; with IR_NO_ENTRY it exports no InitIrDevice at all.
#include <fcntl.h>

#ifndef IR_NO_ENTRY
extern "C" __attribute__((visibility("default"))) int InitIrDevice(int fd)
{
#ifdef IR_NEEDS_OPEN_FD
    if (::fcntl(fd, F_GETFD) == -1)
        return 3;
#else
    (void)fd;
#endif
    return IR_ANSWER;
}
#else
extern "C" __attribute__((visibility("default"))) int InitSomethingElse(int fd) { return fd; }
#endif
