#include "fld/file_access.h"

#include "zumo/case_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumo::core {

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
    struct stat info { };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

} // namespace zumo::core
