// The names a copy list may give, and joining a directory with a path typed
// either way.
#include "paths.h"
#include "safe_copy.h"

#include <gtest/gtest.h>

#include <string>

namespace dalvex {
namespace {

using namespace std::string_literals;

// One row for isPlainFileName: the test's name, the text to check, and whether it must count as a
// bare name inside the directory itself.
struct NameCase {
    const char *name;
    // A std::string rather than a char pointer, so the "nul" row can carry its embedded zero byte;
    // as a C string that row would end at "A".
    std::string text;
    bool plain;
};

// Refused: the empty text, "." and "..", any ".." inside, a slash or backslash, an absolute path,
// and a control character, tab or NUL. Blanks and a leading dot still pass.
const NameCase kNameCases[] = {
    {"upper_case", "A.DAT", true},
    {"lower_case", "a.dat", true},
    {"blank_inside", "A B.DAT", true},
    {"leading_dot", ".hidden", true},
    {"empty", "", false},
    {"current_directory", ".", false},
    {"parent_directory", "..", false},
    {"two_dots_inside", "A..B", false},
    {"parent_path", "../A.DAT", false},
    {"slash_path", "a/b", false},
    {"absolute_path", "/etc/x", false},
    {"backslash_path", "a\\b", false},
    {"control_character", "A\x01.DAT", false},
    {"tab", "A\tB", false},
    {"nul", "A\0B"s, false},
};

class PlainFileName : public ::testing::TestWithParam<NameCase> { };

TEST_P(PlainFileName, OnlyANameInTheDirectoryItself)
{
    const NameCase &c = GetParam();
    // Built from the data pointer and the size, so the embedded NUL reaches the function instead
    // of cutting the text short.
    EXPECT_EQ(isPlainFileName(QString::fromLatin1(c.text.data(), static_cast<qsizetype>(c.text.size()))), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlainFileName, ::testing::ValuesIn(kNameCases), [](const auto &row) { return std::string(row.param.name); });

struct JoinCase {
    const char *name;
    const char *base;
    const char *sub;
    const char *joined;
};

// Backslashes become slashes, and one slash goes between base and sub and one at the end. An empty
// part adds nothing, so two empties give "". For example, "C:\in\" with "R7" gives "C:/in/R7/".
const JoinCase kJoinCases[] = {
    {"backslash_after_the_sub", "/p/", "ID7\\", "/p/ID7/"},
    {"base_without_slash", "/p", "ID7", "/p/ID7/"},
    {"nested_sub", "/p/", "a\\b", "/p/a/b/"},
    {"base_in_backslashes", "C:\\in\\", "R7", "C:/in/R7/"},
    {"root_keeps_its_slash", "/", "ID7", "/ID7/"},
    {"empty_sub", "/p/", "", "/p/"},
    {"empty_base", "", "ID7", "ID7/"},
    {"both_empty", "", "", ""},
};

class JoinPath : public ::testing::TestWithParam<JoinCase> { };

TEST_P(JoinPath, OneSeparatorBetweenAndOneAtTheEnd)
{
    const JoinCase &c = GetParam();
    EXPECT_EQ(joinPath(QString::fromLatin1(c.base), QString::fromLatin1(c.sub)).toStdString(), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JoinPath, ::testing::ValuesIn(kJoinCases), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex
