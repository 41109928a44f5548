// The 8.3 file-name rule: which names pass and how they are upper-cased;
// the header name field's character set.
#include "zumo/name83.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zumo {
namespace {

// 0 means the name passed; Er_FILENAME is the value the rule returns when it refuses a name.
constexpr int Er_NOERROR = 0;
constexpr int Er_FILENAME = kFileNameRefused;

// For refused rows the two expected upper-case fields are not read and are left empty.
struct NameCase {
    const char *name;
    std::string fileName;
    std::string extension;
    int code;
    std::string upperName; // expected after a pass
    std::string upperExtension;
};

void PrintTo(const NameCase &row, std::ostream *os) { *os << row.name; }

class FileNameRule : public ::testing::TestWithParam<NameCase> { };

TEST_P(FileNameRule, GivesCodeAndUpperCases)
{
    const NameCase &row = GetParam();
    std::string name = row.fileName;
    std::string extension = row.extension;
    // ASSERT stops the row on a wrong code before the names are compared.
    ASSERT_EQ(applyFileNameRule(name, extension), row.code);
    if (row.code == Er_NOERROR) {
        EXPECT_EQ(name, row.upperName);
        EXPECT_EQ(extension, row.upperExtension);
    } else {
        EXPECT_EQ(name, row.fileName) << "a refused name is left as it was";
        EXPECT_EQ(extension, row.extension);
    }
}

// For example, eight characters pass and nine are refused. Trailing blanks pass and are kept, but
// a letter after a blank is refused. The extension must start with a dot and hold at most three
// more characters, and a lone dot passes. A hyphen is allowed inside a name but not first. The two
// punctuation rows list sixteen allowed marks between them.
const NameCase kNameCases[] = {
    {"lower_case_upper_cased", "data", ".txt", Er_NOERROR, "DATA", ".TXT"},
    {"eight_characters", "ABCDEFGH", ".TXT", Er_NOERROR, "ABCDEFGH", ".TXT"},
    {"nine_characters", "ABCDEFGHI", ".TXT", Er_FILENAME, "", ""},
    {"empty_name", "", ".TXT", Er_FILENAME, "", ""},
    {"punctuation_first_half", "`!#$%&'(", "", Er_NOERROR, "`!#$%&'(", ""},
    {"punctuation_second_half", ")@^_{|}~", "", Er_NOERROR, ")@^_{|}~", ""},
    {"hyphen_inside", "a-b", ".x-1", Er_NOERROR, "A-B", ".X-1"},
    {"hyphen_first", "-AB", "", Er_FILENAME, "", ""},
    {"blank_first", " AB", "", Er_FILENAME, "", ""},
    {"trailing_blanks", "AB  ", ".T  ", Er_NOERROR, "AB  ", ".T  "},
    {"letter_after_blank", "A B", "", Er_FILENAME, "", ""},
    {"dot_in_name", "A.B", ".TXT", Er_FILENAME, "", ""},
    {"control_character", "A\x01", "", Er_FILENAME, "", ""},
    {"non_ascii_character", "A\xC3\xA9", "", Er_FILENAME, "", ""},
    {"slash_in_name", "A/B", "", Er_FILENAME, "", ""},
    {"receive_placeholder", "(file)", "", Er_NOERROR, "(FILE)", ""},
    {"dot_alone_extension", "A", ".", Er_NOERROR, "A", "."},
    {"four_character_extension", "A", ".TOOL", Er_FILENAME, "", ""},
    {"extension_without_dot", "A", "TXT", Er_FILENAME, "", ""},
    {"extension_letter_after_blank", "A", ".T T", Er_FILENAME, "", ""},
};

INSTANTIATE_TEST_SUITE_P(
    Table, FileNameRule, ::testing::ValuesIn(kNameCases), [](const auto &row) { return std::string(row.param.name); });

// A single byte and whether the header name field accepts it.
struct FieldCharCase {
    const char *name;
    std::uint8_t byte;
    bool accepted;
};

void PrintTo(const FieldCharCase &row, std::ostream *os) { *os << row.name; }

class NameFieldChar : public ::testing::TestWithParam<FieldCharCase> { };

// Each byte is checked on its own, so the table rows are independent of one another.
TEST_P(NameFieldChar, AcceptsOnlyItsSet) { EXPECT_EQ(isNameFieldChar(GetParam().byte), GetParam().accepted); }

// The edges of 0x21..0x7E and every excluded punctuation mark.
const FieldCharCase kFieldCharCases[] = {
    {"blank", 0x20, false},
    {"exclamation", 0x21, true},
    {"tilde", 0x7E, true},
    {"delete", 0x7F, false},
    {"high_byte", 0xC3, false},
    {"nul", 0x00, false},
    {"letter", 'a', true},
    {"digit", '7', true},
    {"hyphen", '-', true},
    {"quote", '"', false},
    {"star", '*', false},
    {"plus", '+', false},
    {"comma", ',', false},
    {"dot", '.', false},
    {"slash", '/', false},
    {"colon", ':', false},
    {"semicolon", ';', false},
    {"less", '<', false},
    {"equals", '=', false},
    {"greater", '>', false},
    {"question", '?', false},
    {"open_bracket", '[', false},
    {"backslash", '\\', false},
    {"close_bracket", ']', false},
    {"caret", '^', true},
    {"open_brace", '{', true},
};

// The field set is 0x21..0x7E minus the refused marks listed above; '^' and '{' are among the
// accepted ones.
INSTANTIATE_TEST_SUITE_P(Table, NameFieldChar, ::testing::ValuesIn(kFieldCharCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo
