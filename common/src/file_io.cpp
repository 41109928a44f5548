/*
 * Implements the shared POSIX file calls: write and copy loops that retry EINTR and go on after
 * short writes, the sync helpers, the free-space and mode queries, and replace-by-rename built
 * from them. replaceFileContents calls createTemporary, writeAll, syncFile, fchmod, close and
 * rename in that order, stops at the first failure and returns its errno, and calls syncDirectory
 * only after the rename succeeded.
 */
#include "zumo/file_io.h"

#include "zumo/retry.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h> // Windows: rename() that replaces an existing file
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zumo {

namespace {

const char *directoryOrCurrent(const std::string &directory) { return directory.empty() ? "." : directory.c_str(); }

// This buffer sits on copyAll's stack for each call.
constexpr std::size_t kCopyBuffer = 64 * 1024;

} // namespace

int writeAll(int fd, const void *bytes, std::size_t count)
{
    const auto *next = static_cast<const std::uint8_t *>(bytes);
    while (count > 0) {
        // A short write advances next and loops for the rest: 10000 bytes written as 8192 and then
        // 1808 leave count at 0.
        const ssize_t n = retryOnInterrupt([&] { return ::write(fd, next, count); });
        if (n < 0)
            return errno;
        next += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copyAll(int from, int to)
{
    std::uint8_t buffer[kCopyBuffer];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(from, buffer, sizeof buffer); });
        if (n < 0)
            return errno;
        // A read of 0 is end of input, which counts as success.
        if (n == 0)
            return 0;
        if (const int err = writeAll(to, buffer, static_cast<std::size_t>(n)); err != 0)
            return err;
    }
}

int syncFile(int fd)
{
    // EINVAL means the descriptor cannot be synced, so it counts as synced; any other failure
    // returns its errno.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

void syncDirectory(const std::string &directory)
{
#ifdef O_DIRECTORY
    // The directory itself is synced so that a rename in it reaches the disk; a failure to open or
    // sync is ignored.
    const int fd = ::open(directoryOrCurrent(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)directory; // Windows: the replacing rename itself writes through
#endif
}

std::uint64_t freeSpaceOf(const std::string &directory)
{
    struct statvfs vfs { };
    if (::statvfs(directoryOrCurrent(directory), &vfs) != 0)
        return 0;
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

mode_t modeFromUmask()
{
    // The umask can only be read by setting it: put it straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With umask 022: 0666 & ~022 = 0644.
    return 0666 & ~mask;
}

mode_t modeForReplacing(const std::string &path)
{
    struct stat st { };
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return modeFromUmask();
}

int createTemporary(const std::string &directory, std::string_view prefix, std::string &path)
{
    // The prefix is appended directly, so directory must be "" or end in "/".
    std::string pattern = directory;
    pattern += prefix;
    pattern += "XXXXXX";
    // mkostemp overwrites the six X characters in place and creates the file exclusively; path is
    // set only on success.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        path = pattern;
    return fd;
}

int replaceFileContents(const std::string &path, std::span<const std::uint8_t> bytes, mode_t mode)
{
    // The temporary goes in the same directory as path, so the rename stays within one file
    // system.
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    std::string temporary;
    const int fd = createTemporary(directory, ".zumo-", temporary);
    if (fd < 0)
        return errno;
    int err = writeAll(fd, bytes.data(), bytes.size());
    if (err == 0)
        err = syncFile(fd);
    // The mode is set on the temporary before the rename, since the temporary was created with
    // 0600.
    if (err == 0 && ::fchmod(fd, mode) != 0)
        err = errno;
    // A failed close is reported only when no earlier step failed.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        err = errno;
    // Because rename is the last step, path is unchanged here and only the temporary is removed.
    if (err != 0) {
        ::unlink(temporary.c_str());
        return err;
    }
    // Reached only after a successful rename; syncDirectory reports nothing, since the new content
    // is already in place.
    syncDirectory(directory);
    return 0;
}

} // namespace zumo
