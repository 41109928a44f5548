#include "fld/file_access.h"

#include "options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zumo::engine {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

std::string resolveCaseInsensitive(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || fs::exists(fs::path(path), ec))
        return path;

    // Only the last component is looked up; the directory is used as given.
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty())
        return path;

    // Several entries may differ only in case; take the smallest name so the
    // choice does not depend on the order the directory lists them in.
    std::string found;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : fs::path(directory), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (equalIgnoringCase(entry, last) && (found.empty() || entry < found))
            found = entry;
    }
    return found.empty() ? path : directory + found;
}

bool opensForReading(const std::string &path)
{
    if (path.empty())
        return false;
    const std::string resolved = resolveCaseInsensitive(path);
    // O_NONBLOCK: a named pipe must not hang the check waiting for a writer.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A directory opens read-only on Linux, and a pipe or device would block
    // the reader later: neither is a file to send or to read lengths from.
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

} // namespace zumo::engine
