/*
 * Windows versions of the POSIX calls declared in zumo_posix.h and the sys headers. openShared
 * opens every file with all share modes and wraps the handle in a runtime descriptor. zumo_fstat
 * and lstat both take file identity from setIdentity, so a name and a descriptor of the same file
 * compare equal. dirfd records a directory in a thread-local string and returns a marker; the *at
 * calls turn that marker back into a path through pathIn, so they must follow dirfd on the same
 * thread. Windows error codes reach errno through errnoOf. rename and fstat are undefined here so
 * these bodies call the runtime's own functions, not their header macros.
 */
#include "sys/file.h"
#include "sys/statvfs.h"
#include "zumo_posix.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#undef rename
#undef fstat

namespace {

// This is not a real descriptor, only a marker that tells pathIn to prefix the directory dirfd
// last recorded on this thread.
constexpr int kLastDirectory = -2;
// Kept per thread, so threads listing different directories keep their own prefixes; it stays
// empty until dirfd first runs on the thread.
thread_local std::string t_lastDirectory;

std::string pathIn(int dirFd, const char *name)
{
    // Any other dirFd, or no recorded directory, leaves the name as given. For example, after
    // dirfd on "C:\in\*", the name "a.dat" becomes "C:\in/a.dat".
    if (dirFd != kLastDirectory || t_lastDirectory.empty())
        return name;
    return t_lastDirectory + "/" + name;
}

int errnoOf(DWORD error)
{
    // Only the Windows codes the core tells apart get their own errno; every other failure reads
    // as EIO.
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
    }
}

// A descriptor over a handle that lets others read, write, rename and
// delete the file while it is open, as a POSIX descriptor does.
int openShared(const std::string &path, DWORD access, DWORD disposition, int flags)
{
    // No share mode is denied, so the file can be renamed or deleted by name while this descriptor
    // stays open.
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle. On failure the handle is closed here and -1 is
    // returned with EMFILE. _O_BINARY is always added, so no newline translation happens.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

void setIdentity(HANDLE h, struct stat *st)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // If the information cannot be read, st keeps whatever the runtime's stat put there.
    if (!GetFileInformationByHandle(h, &info))
        return;
    // st_ino is 16 bits here: the rest of the index goes into st_dev.
    st->st_ino = static_cast<_ino_t>(info.nFileIndexLow & 0xFFFF);
    // Folds the rest of the file index into the volume serial. zumo_fstat and lstat share this
    // formula, so the same file gives the same st_dev and st_ino pair by name and by descriptor.
    st->st_dev = static_cast<_dev_t>(info.dwVolumeSerialNumber ^ (info.nFileIndexLow >> 16) ^
        (info.nFileIndexHigh << 16) ^ (info.nFileIndexHigh >> 16));
}

} // namespace

int zumo_fstat(int fd, struct stat *st)
{
    // The runtime's stat supplies size, times and mode; only the identity fields are replaced
    // afterwards.
    if (::fstat(fd, st) != 0)
        return -1;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h != INVALID_HANDLE_VALUE)
        setIdentity(h, st);
    return 0;
}

int lstat(const char *path, struct stat *st)
{
    if (::stat(path, st) != 0)
        return -1;
    // Access 0 with backup semantics also opens directories, only to read the index. If this open
    // fails, the call still succeeds with the runtime's identity fields.
    const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        setIdentity(h, st);
        CloseHandle(h);
    }
    return 0;
}

int mkostemp(char *pattern, int flags)
{
    std::string name(pattern);
    const std::size_t x = name.rfind("XXXXXX");
    // The pattern must end in exactly six X, as in "tmpXXXXXX"; anything else fails with EINVAL.
    if (x == std::string::npos || x + 6 != name.size()) {
        errno = EINVAL;
        return -1;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Mixes the tick count with the process id, so two processes starting in the same tick still
    // pick different names.
    unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) {
            // A 64-bit linear congruential step; its upper bits choose one of the 36 characters of
            // kLetters.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name[x + i] = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
        }
        // CREATE_NEW fails with EEXIST when the name is taken, which leads to another try.
        // O_CLOEXEC's bits are masked off here, and openShared adds _O_BINARY back.
        const int fd = openShared(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, flags & ~(O_CLOEXEC));
        if (fd >= 0) {
            // Copies the chosen letters back into the caller's pattern. The length is unchanged,
            // so the pattern's own terminator stays in place.
            name.copy(pattern, name.size());
            return fd;
        }
        // Any failure other than a taken name ends the call at once, keeping openShared's errno.
        if (errno != EEXIST)
            return -1;
    }
    // After 100 taken names the call gives up with EEXIST.
    errno = EEXIST;
    return -1;
}

int dirfd(DIR *dir)
{
    // The runtime keeps the search pattern "directory\*" in the stream.
    std::string pattern = dir != nullptr ? dir->dd_name : "";
    // Strips trailing '*', '\' and '/', so "C:\in\*" records "C:\in". A null stream or an empty
    // result records ".".
    while (!pattern.empty() && (pattern.back() == '*' || pattern.back() == '\\' || pattern.back() == '/'))
        pattern.pop_back();
    t_lastDirectory = pattern.empty() ? "." : pattern;
    // Only the *at functions here understand this value. A later dirfd on the same thread changes
    // the directory they use.
    return kLastDirectory;
}

// Flags are ignored. The name is resolved in the last recorded directory, and lstat fills the file
// identity too.
int fstatat(int dirFd, const char *name, struct stat *st, int) { return lstat(pathIn(dirFd, name).c_str(), st); }

int openat(int dirFd, const char *name, int flags, ...)
{
    // Opens read-only whatever the flags ask, with the same sharing as mkostemp's files.
    return openShared(pathIn(dirFd, name), GENERIC_READ, OPEN_EXISTING, flags & ~(O_CLOEXEC));
}

// Flags are ignored; the name is removed as a plain file by the runtime's unlink.
int unlinkat(int dirFd, const char *name, int) { return ::unlink(pathIn(dirFd, name).c_str()); }

int link(const char *existing, const char *newName)
{
    // CreateHardLinkA takes the new name first, the reverse of link's argument order.
    if (CreateHardLinkA(newName, existing, nullptr))
        return 0;
    errno = errnoOf(GetLastError());
    return -1;
}

int flock(int fd, int operation)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // One byte far beyond any data stands for the file: a range lock on
    // the data itself would stop other descriptors from reading it, which
    // POSIX's advisory lock does not.
    OVERLAPPED token{};
    token.OffsetHigh = 0x7FFFFFFF;
    // LOCK_UN is tested first, so it wins over any other bits, and it frees the same one-byte
    // range.
    if ((operation & LOCK_UN) != 0)
        return UnlockFileEx(h, 0, 1, 0, &token) ? 0 : -1;
    // Without LOCK_EX the lock is shared, so LOCK_SH needs no bit of its own.
    DWORD how = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if ((operation & LOCK_NB) != 0)
        how |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(h, how, 0, 1, 0, &token))
        return 0;
    // Every lock failure reads as EWOULDBLOCK, including one from a blocking request.
    errno = EWOULDBLOCK;
    return -1;
}

int zumo_replacing_rename(const char *from, const char *to)
{
    // Replaces an existing target as POSIX rename does. With write-through, the call returns only
    // once the move has reached the disk.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = errnoOf(GetLastError());
    return -1;
}

int statvfs(const char *path, struct statvfs *out)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(path, &available, nullptr, nullptr)) {
        errno = errnoOf(GetLastError());
        return -1;
    }
    // With f_frsize 1, f_bavail is a byte count: the free space available to this caller, quotas
    // included.
    out->f_frsize = 1;
    out->f_bavail = available.QuadPart;
    return 0;
}
