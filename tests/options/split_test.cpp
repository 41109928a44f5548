// The splitter's examples (the list in options.h) and its corner cases.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zumo::core {
namespace {

struct SplitCase {
    const char *name;
    std::string options;
    std::vector<std::string> words;
};

// Rows print as their name in test listings.
void PrintTo(const SplitCase &row, std::ostream *os) { *os << row.name; }

class SplitOptionWords : public ::testing::TestWithParam<SplitCase> { };

TEST_P(SplitOptionWords, GivesTheWords) { EXPECT_EQ(splitOptionWords(GetParam().options), GetParam().words); }

const SplitCase kSplitCases[] = {
    // The examples of options.h, in its order.
    {"port_speed_file", "+p1 +b9600 DATA.TXT", {"+p1", "+b9600", "DATA.TXT"}},
    {"runs_of_blanks_and_tabs", "  +p1\t\t+R  ", {"+p1", "+R"}},
    {"quoted_word_with_blank", "\"my dir/A.TXT\" -R", {"my dir/A.TXT", "-R"}},
    {"quote_inside_a_word", "my\" \"dir/A.TXT", {"my dir/A.TXT"}},
    {"quoted_separator_and_empty_word", "+T\"; \" \"\"", {"+T; ", ""}},
    // Further corners.
    {"empty_string", "", {}},
    {"only_blanks", " \t ", {}},
    {"tab_inside_quotes_kept", "\"a\tb\"", {"a\tb"}},
    {"quotes_join_three_parts", "a\"b c\"d", {"ab cd"}},
    {"unterminated_quote_runs_to_end", "+I\"lib name", {"+Ilib name"}},
    {"empty_word_between_words", "a \"\" b", {"a", "", "b"}},
    {"no_escape_for_quote", "\"a\\\" b\"", {"a\\", "b"}},
};

INSTANTIATE_TEST_SUITE_P(Table, SplitOptionWords, ::testing::ValuesIn(kSplitCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::core
