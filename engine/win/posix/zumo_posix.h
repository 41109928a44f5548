// POSIX calls the portable core uses that the Windows C runtime lacks or
// names differently. Included ahead of every source of the Windows build,
// so the core compiles unchanged. Only what the core calls is here, and
// only with the meaning it relies on:
//   - O_CLOEXEC opens in binary mode, not inherited by child processes;
//     O_NONBLOCK and O_NOFOLLOW have no meaning for Windows files (0);
//   - files made by mkostemp() and openat() may be renamed and deleted
//     while open (share-delete), as POSIX files can;
//   - dirfd() and the *at() calls work relative to the one directory the
//     thread opened last, which is how the core uses them.
#pragma once
#pragma GCC system_header

#ifdef _WIN32

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef EDQUOT
#define EDQUOT ENOSPC
#endif
#ifndef AT_SYMLINK_NOFOLLOW
#define AT_SYMLINK_NOFOLLOW 0x100
#endif

// The runtime counts in unsigned int and mode_t is 16 bits wide there.
inline ssize_t write(int fd, const void *bytes, std::size_t count)
{
    return ::_write(fd, bytes, static_cast<unsigned>(count));
}
inline ssize_t read(int fd, void *bytes, std::size_t count) { return ::_read(fd, bytes, static_cast<unsigned>(count)); }
inline mode_t zumo_umask(mode_t mask) { return static_cast<mode_t>(::_umask(mask)); }
#define umask zumo_umask

// The runtime's stat gives no file identity (st_ino 0, st_dev the drive or
// the descriptor): these fill st_dev and st_ino from the volume and the
// file index, alike by name and by descriptor, so two of them tell whether
// a name still holds an open file. Windows files have no symbolic links the
// core could meet: lstat is stat.
int zumo_fstat(int fd, struct stat *st);
int lstat(const char *path, struct stat *st);
#define fstat zumo_fstat
inline int getc_unlocked(FILE *file) { return _fgetc_nolock(file); }
inline int fsync(int fd) { return ::_commit(fd); }
// Windows files carry no POSIX mode bits worth copying.
inline int fchmod(int, mode_t) { return 0; }

int mkostemp(char *pattern, int flags);
int dirfd(DIR *dir);
int fstatat(int dirFd, const char *name, struct stat *st, int flags);
int openat(int dirFd, const char *name, int flags, ...);
int unlinkat(int dirFd, const char *name, int flags);
int link(const char *existing, const char *newName);

#endif
