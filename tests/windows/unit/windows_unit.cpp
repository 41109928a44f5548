// zumo_windows_unit: checks, under Wine, the POSIX file calls the core uses
// on Windows and the COM port link's error classes. Prints one line per
// failed check and "checks=N failed=M"; exits 1 when any failed.
//   zumo_windows_unit DIR    (an empty folder to work in)
#include "win_link.h"

#include <sys/file.h>
#include <sys/statvfs.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counters shared by every check; main prints both, and g_failed alone decides the exit status.
int g_checks = 0;
int g_failed = 0;

// Each call is counted, and only a false result prints its description and counts as a failure, so
// a run goes on past a failed check and reports all of them.
void check(bool ok, const std::string &what)
{
    ++g_checks;
    if (!ok) {
        ++g_failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The working folder from the command line; main sets it before any test, and path() and
// temporary() build on it.
std::string g_dir;

// Joins with a forward slash, for example "C:/w" and "TWIN.TXT" give "C:/w/TWIN.TXT", so every
// call below also checks that the POSIX layer takes such paths.
std::string path(const char *name) { return g_dir + "/" + name; }

// mkostemp rewrites the six X characters of `name` in place, so `name` must be a writable copy;
// the result is the open descriptor, or -1 with `name` left unusable.
int temporary(std::string &name)
{
    name = path(".zumo-XXXXXX");
    return mkostemp(name.data(), O_CLOEXEC);
}

bool writeText(int fd, const char *text)
{
    // True only when the whole text went out in one write; a short write counts as a failure.
    return write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
}

// Binary mode keeps "\r\n" as written; a file that cannot be opened gives an empty string, which
// the checks cannot tell from an empty file.
std::string readAll(const std::string &file)
{
    std::string text;
    if (FILE *in = std::fopen(file.c_str(), "rb")) {
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

// Identity is the device and inode pair, so two names or two descriptors of one file compare
// equal.
bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void temporariesAndLocks()
{
    std::string a, b;
    // a is kept for the lock checks; b is later renamed over TARGET.TXT.
    const int fa = temporary(a);
    const int fb = temporary(b);
    check(fa >= 0 && fb >= 0, "mkostemp makes two files");
    check(a != b && a.find("XXXXXX") == std::string::npos, "mkostemp fills the pattern, differently each time");
    check(writeText(fa, "line one\r\n"), "write to a temporary");

    // Taken through fa and held until fa is closed; the refusal check further down depends on it.
    check(flock(fa, LOCK_EX | LOCK_NB) == 0, "a new temporary can be locked");
    // As the sweep of killed runs' temporaries opens them: by name in
    // the folder it reads.
    DIR *dir = opendir(g_dir.c_str());
    // Only the name after the last slash, since openat and fstatat resolve it against the
    // directory stream's descriptor.
    const std::string nameOfA = a.substr(a.rfind('/') + 1);
    const int other = dir != nullptr ? openat(dirfd(dir), nameOfA.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat atName { };
    // 10 is the length of "line one\r\n" written through fa above, so the size seen by name must
    // already include that write.
    check(dir != nullptr && fstatat(dirfd(dir), nameOfA.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
            atName.st_size == 10,
        "fstatat finds a file in the folder read");
    if (dir != nullptr)
        closedir(dir);
    check(other >= 0, "a locked temporary opens again");
    // `other` is a second open of the same file, so its exclusive lock conflicts with the one held
    // through fa and, with LOCK_NB, must fail at once rather than wait.
    check(flock(other, LOCK_EX | LOCK_NB) != 0, "a second lock on it is refused");
    check(readAll(a) == "line one\r\n", "a locked file still reads through another descriptor, in binary");

    struct stat byFd {
    }, byName{}, otherFile{};
    check(fstat(fa, &byFd) == 0 && lstat(a.c_str(), &byName) == 0 && sameFile(byFd, byName),
        "fstat and lstat agree on the file's identity");
    check(fstat(fb, &otherFile) == 0 && !sameFile(byFd, otherFile), "two files have two identities");

    close(fa); // releases the lock
    check(flock(other, LOCK_EX | LOCK_NB) == 0, "the lock is free once its descriptor is closed");
    close(other);

    const std::string target = path("TARGET.TXT");
    // The target is made to exist with content, so the rename below must replace an existing file.
    std::FILE *old = std::fopen(target.c_str(), "wb");
    std::fputs("old contents", old);
    std::fclose(old);
    check(rename(b.c_str(), target.c_str()) == 0, "rename of an open file replaces an existing target");
    // b was never written, so an empty target shows the replacement happened; "old contents" would
    // mean it did not.
    check(readAll(target).empty(), "the target now holds the renamed file");
    // fb still refers to the renamed file, so the bytes must show up under TARGET.TXT.
    check(writeText(fb, "new"), "the renamed file is still written through its descriptor");
    close(fb);
    check(readAll(target) == "new", "what was written arrives under the new name");

    const std::string twin = path("TWIN.TXT");
    struct stat t1 {
    }, t2{};
    check(link(target.c_str(), twin.c_str()) == 0, "link makes a second name");
    check(lstat(target.c_str(), &t1) == 0 && lstat(twin.c_str(), &t2) == 0 && sameFile(t1, t2),
        "both names are the same file");

    std::string c;
    const int fc = temporary(c);
    // Deleted while fc is still open; a failed mkostemp also fails this check.
    check(fc >= 0 && unlink(c.c_str()) == 0, "an open temporary can be deleted");
    close(fc);
    struct stat gone { };
    check(lstat(c.c_str(), &gone) != 0, "and is gone once closed");

    struct statvfs space { };
    // f_bavail times f_frsize is the free space in bytes; zero counts as a failure.
    check(statvfs(g_dir.c_str(), &space) == 0 && space.f_bavail * space.f_frsize > 0, "statvfs gives free space");
    // The path under the folder never exists, so statvfs must report an error.
    check(statvfs(path("no/such/dir").c_str(), &space) != 0, "statvfs of a missing folder fails");
}

void portErrors()
{
    // One row per Windows error code: gone says whether isDeviceGoneError must take that code to
    // mean the device went away.
    struct Case {
        unsigned long error;
        bool gone;
    };
    const Case cases[] = {
        {ERROR_ACCESS_DENIED, true},
        {ERROR_INVALID_HANDLE, true},
        {ERROR_BAD_COMMAND, true},
        {ERROR_GEN_FAILURE, true},
        {ERROR_NOT_READY, true},
        {ERROR_OPERATION_ABORTED, true},
        {ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_DEVICE_REMOVED, true},
        {ERROR_SUCCESS, false},
        {ERROR_NOT_SUPPORTED, false},
        {ERROR_IO_PENDING, false},
        {ERROR_INVALID_PARAMETER, false},
        {ERROR_SEM_TIMEOUT, false},
    };
    // The message carries the code's number, so a failed row names which code was classified
    // wrongly.
    for (const Case &c : cases)
        check(zumo::port::detail::isDeviceGoneError(c.error) == c.gone,
            "error " + std::to_string(c.error) + (c.gone ? " means the device is gone" : " does not"));
    // The number is appended unpadded, two-digit ports included.
    check(zumo::port::comPortName(1) == "COM1" && zumo::port::comPortName(12) == "COM12", "port n is COMn");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: zumo_windows_unit DIR\n", stderr);
        return 2;
    }
    // Set before either test runs, since path() and temporary() depend on it.
    g_dir = argv[1];
    temporariesAndLocks();
    portErrors();
    std::printf("checks=%d failed=%d\n", g_checks, g_failed);
    return g_failed == 0 ? 0 : 1;
}
