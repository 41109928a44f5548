// flock() for the Windows build: a lock on the whole file through
// LockFileEx, released when the descriptor is closed. Also gives rename()
// its POSIX meaning (an existing target is replaced) to the one source that
// includes this header for its locked temporaries.
#pragma once
#pragma GCC system_header

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

int flock(int fd, int operation);

int zumo_replacing_rename(const char *from, const char *to);
#define rename zumo_replacing_rename
