// The program directory rule as a pure function: which directory each kind
// of copy works in.
#include "program_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dalvex {
namespace {

// Checks chooseProgramDirectory against a table of facts, one row per kind of copy: each row fills
// a ProgramDirFacts with a fixed home directory and compares the returned text. The rows show the
// order of the rule. A set DALVEX_HOME wins, even over a system directory. Otherwise, a writable
// copy that is not installed and lies outside the system trees works in its own executable
// directory, cleaned and ending in a slash. Every other case falls back to Dalvex/ under an
// absolute XDG_DATA_HOME, or else under the home's .local/share.
struct ProgramDirCase {
    const char *name;
    const char *dalvexHome;
    const char *executableDir;
    bool installed;
    bool writable;
    const char *xdgDataHome;
    const char *expected;
};
// Lets gtest name a row by its name field in failure output instead of dumping the struct's bytes.
void PrintTo(const ProgramDirCase &row, std::ostream *os) { *os << row.name; }

// Empty strings stand for unset values. portable_copy_unclean_path expects ".." to be resolved and
// exactly one trailing slash, and usr_bin_spelled_with_dots shows that the system-directory check
// sees through "/./" and a trailing slash.
const ProgramDirCase kCases[] = {
    {"dalvex_home_wins", "/srv/office", "/home/ana/dalvex", false, true, "", "/srv/office/"},
    {"dalvex_home_over_system_dir", "/srv/office/", "/usr/bin", true, true, "", "/srv/office/"},
    {"portable_copy", "", "/home/ana/dalvex", false, true, "", "/home/ana/dalvex/"},
    {"portable_copy_unclean_path", "", "/home/ana/x/../dalvex/", false, true, "", "/home/ana/dalvex/"},
    {"portable_copy_read_only", "", "/media/cd/dalvex", false, false, "", "/home/ana/.local/share/Dalvex/"},
    {"installed_copy", "", "/opt/dalvex/bin", true, true, "", "/home/ana/.local/share/Dalvex/"},
    {"installed_copy_xdg_data_home", "", "/opt/dalvex/bin", true, true, "/data/ana", "/data/ana/Dalvex/"},
    {"relative_xdg_data_home_ignored", "", "/opt/dalvex/bin", true, true, "data", "/home/ana/.local/share/Dalvex/"},
    {"usr_bin_writable_by_root", "", "/usr/bin", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"usr_local_bin", "", "/usr/local/bin", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"bin", "", "/bin", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"usr_sbin", "", "/usr/sbin/", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"usr_lib_subdir", "", "/usr/lib/x86_64-linux-gnu/dalvex", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"usr_libexec", "", "/usr/libexec/dalvex", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"root_dir", "", "/", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"etc_subdir", "", "/etc/dalvex", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"usr_bin_spelled_with_dots", "", "/usr/./bin/", false, true, "", "/home/ana/.local/share/Dalvex/"},
    {"no_executable_dir", "", "", false, false, "", "/home/ana/.local/share/Dalvex/"},
};

class ProgramDirectory : public ::testing::TestWithParam<ProgramDirCase> { };

TEST_P(ProgramDirectory, FollowsTheRule)
{
    const ProgramDirCase &c = GetParam();
    ProgramDirFacts facts;
    facts.dalvexHome = QString::fromUtf8(c.dalvexHome);
    facts.executableDir = QString::fromUtf8(c.executableDir);
    facts.installed = c.installed;
    facts.writable = c.writable;
    facts.xdgDataHome = QString::fromUtf8(c.xdgDataHome);
    facts.homeDir = QStringLiteral("/home/ana");
    EXPECT_EQ(chooseProgramDirectory(facts).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ProgramDirectory, ::testing::ValuesIn(kCases), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex
