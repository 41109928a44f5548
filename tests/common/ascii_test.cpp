// ASCII helpers: letters and digits only in ASCII, case mappings that leave
// every other byte alone, case-blind comparison.
#include "zumo/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace zumo {
namespace {

// One table row: a byte and what each of the two classifiers and the two case mappings should give
// for it.
struct CharCase {
    const char *name;
    char c;
    bool letter;
    bool digit;
    char upper;
    char lower;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const CharCase &row, std::ostream *os) { *os << row.name; }

class AsciiChar : public ::testing::TestWithParam<CharCase> { };

TEST_P(AsciiChar, ClassAndCase)
{
    const CharCase &row = GetParam();
    // Each row is checked against all four helpers, so one table covers classification and case
    // mapping together.
    EXPECT_EQ(isAsciiLetter(row.c), row.letter);
    EXPECT_EQ(isAsciiDigit(row.c), row.digit);
    EXPECT_EQ(upperAscii(row.c), row.upper);
    EXPECT_EQ(lowerAscii(row.c), row.lower);
}

// The edges of each range and the bytes just outside them.
const CharCase kCharCases[] = {
    {"small_a", 'a', true, false, 'A', 'a'},
    {"small_z", 'z', true, false, 'Z', 'z'},
    {"capital_a", 'A', true, false, 'A', 'a'},
    {"capital_z", 'Z', true, false, 'Z', 'z'},
    {"at_before_capitals", '@', false, false, '@', '@'},
    {"bracket_after_capitals", '[', false, false, '[', '['},
    {"grave_before_smalls", '`', false, false, '`', '`'},
    {"brace_after_smalls", '{', false, false, '{', '{'},
    {"digit_zero", '0', false, true, '0', '0'},
    {"digit_nine", '9', false, true, '9', '9'},
    {"slash_before_digits", '/', false, false, '/', '/'},
    {"colon_after_digits", ':', false, false, ':', ':'},
    {"latin1_small_e_acute", '\xE9', false, false, '\xE9', '\xE9'},
    {"latin1_capital_e_acute", '\xC9', false, false, '\xC9', '\xC9'},
    {"nul", '\0', false, false, '\0', '\0'},
};

// The row name becomes the test name, so names must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, AsciiChar, ::testing::ValuesIn(kCharCases), [](const auto &row) { return std::string(row.param.name); });

struct CompareCase {
    const char *name;
    std::string a;
    std::string b;
    bool equal;
};

void PrintTo(const CompareCase &row, std::ostream *os) { *os << row.name; }

class AsciiCompare : public ::testing::TestWithParam<CompareCase> { };

// Each pair is compared both ways, so the comparison must give the same answer in either order.
TEST_P(AsciiCompare, IgnoresOnlyAsciiCase)
{
    const CompareCase &row = GetParam();
    EXPECT_EQ(equalsIgnoreCaseAscii(row.a, row.b), row.equal);
    EXPECT_EQ(equalsIgnoreCaseAscii(row.b, row.a), row.equal);
}

// The rows cover unequal lengths, empty strings, non-letters that sit 0x20 apart, Latin-1 bytes,
// and an embedded NUL that must not end the comparison.
const CompareCase kCompareCases[] = {
    {"same", "STOCK.FLD", "STOCK.FLD", true},
    {"mixed_case", "Stock.fld", "STOCK.FLD", true},
    {"both_empty", "", "", true},
    {"prefix_only", "STOCK", "STOCK.FLD", false},
    {"other_letter", "STOCK.FLD", "STOCK.FLE", false},
    // '@' and '`' sit 0x20 below 'A' and 'a': no case pair.
    {"at_and_grave", "@", "`", false},
    {"latin1_is_not_folded", "\xE9", "\xC9", false},
    {"embedded_nul", std::string("A\0B", 3), std::string("a\0b", 3), true},
};

INSTANTIATE_TEST_SUITE_P(Table, AsciiCompare, ::testing::ValuesIn(kCompareCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(AsciiUpper, StringLeavesNonLettersAndKeepsLength)
{
    // The explicit length 13 counts every byte, \xE9 and \x01 included; "(file).tXt " alone is 11.
    const std::string mixed("(file).tXt \xE9\x01", 13);
    EXPECT_EQ(upperAscii(mixed), std::string("(FILE).TXT \xE9\x01", 13));
    // A default string_view, with null data and size zero, must give an empty string.
    EXPECT_EQ(upperAscii(std::string_view()), "");
}

} // namespace
} // namespace zumo
