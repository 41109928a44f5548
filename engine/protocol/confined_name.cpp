#include "confined_name.h"

#include "zumo/case_lookup.h"
#include "zumo/operator_files.h"

#include <sys/stat.h>

namespace zumo::protocol {

namespace {

// The existing entry is something a received data file may replace.
bool replaceable(const std::string &path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return true; // nothing there (or nothing we can see: the open fails later)
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    struct stat self { };
    return !(::stat("/proc/self/exe", &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino);
}

} // namespace

bool isReservedName(const std::string &name) { return isFileNoTerminalWrites(name); }

bool mayReplace(const std::string &path)
{
    if (!replaceable(path))
        return false;
    const std::string resolved = zumo::resolveCaseInsensitive(path);
    return resolved == path || replaceable(resolved);
}

} // namespace zumo::protocol
