#include "confined_name.h"

#include "zumo/case_lookup.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <sys/stat.h>

namespace zumo::protocol {

namespace {

// Types that start programs or name files to send: lists to send ("VEN")
// and receive ("NOT"), cycle files ("KRG"), wake-up files ("WKP").
constexpr std::array<std::string_view, 4> kReservedExtensions{".VEN", ".NOT", ".KRG", ".WKP"};

// Files the operator program keeps beside the received ones: its log, the
// status files and the identity files. "ID.HAS" is not here: terminals send
// it on purpose for the copy step.
constexpr std::array<std::string_view, 6> kReservedNames{"LOG.TXT", "ZALOK.DAT", "OK.DAT",
                                                         "OKVSE.DAT", "ID.DAT", "ID1.DAT"};

// The existing entry is something a received data file may replace.
bool replaceable(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return true; // nothing there (or nothing we can see: the open fails later)
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    struct stat self {};
    return !(::stat("/proc/self/exe", &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino);
}

} // namespace

bool isReservedName(const std::string &name)
{
    const auto dot = name.rfind('.');
    const std::string_view extension = dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot);
    return std::find(kReservedExtensions.begin(), kReservedExtensions.end(), extension) != kReservedExtensions.end() ||
           std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end();
}

bool mayReplace(const std::string &path)
{
    if (!replaceable(path))
        return false;
    const std::string resolved = zumo::resolveCaseInsensitive(path);
    return resolved == path || replaceable(resolved);
}

} // namespace zumo::protocol
