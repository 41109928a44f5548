// Texts and geometry of the progress views, row by row.
#include "progress_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zumo::progress {
namespace {

// One row: the kept values, the counter and percent texts they give, the filled pixels of a
// 90-pixel bar, and the kind-2 headless line with no file name.
struct BarCase {
    const char *name;
    ProgressValues values;
    const char *counter;
    const char *percent;
    int filledOf90;
    const char *headlessBar;
};

// The percent is cut, not rounded, to a tenth, so 2 of 3 gives 66.6. The fill is 90 × 1 / 3 = 30
// pixels and three of ten bar cells, while 1 of 1000 fills nothing yet shows 0.1%. Zero of zero
// gives 0.0% without dividing, a total over five digits widens the counter, and 20 of 10 shows
// 200.0% while the fill stops at the full bar.
const BarCase kBarCases[] = {
    {"zero_of_zero", {0, 0}, "00000 / 00000", "  0.0%", 0, "[..........]   0.0%"},
    {"one_of_three", {1, 3}, "00001 / 00003", " 33.3%", 30, "[###.......]  33.3%"},
    {"two_of_three", {2, 3}, "00002 / 00003", " 66.6%", 60, "[######....]  66.6%"},
    {"three_of_three", {3, 3}, "00003 / 00003", "100.0%", 90, "[##########] 100.0%"},
    {"one_of_thousand", {1, 1000}, "00001 / 01000", "  0.1%", 0, "[..........]   0.1%"},
    {"most_of_largest", {65535, 65535}, "65535 / 65535", "100.0%", 90, "[##########] 100.0%"},
    {"total_wider_than_five", {12, 123456}, "00012 / 123456", "  0.0%", 0, "[..........]   0.0%"},
    {"current_beyond_total", {20, 10}, "00020 / 00010", "200.0%", 90, "[##########] 200.0%"},
};

// Names the failing row by its name in the test output.
void PrintTo(const BarCase &row, std::ostream *os) { *os << row.name; }

class BarText : public ::testing::TestWithParam<BarCase> { };

TEST_P(BarText, CounterPercentAndFill)
{
    const BarCase &c = GetParam();
    EXPECT_EQ(counterText(c.values), c.counter);
    EXPECT_EQ(percentText(c.values), c.percent);
    EXPECT_EQ(filledWidth(90, c.values), c.filledOf90);
    EXPECT_EQ(headlessText(2, "", c.values), c.headlessBar);
    // Kind 1 gives the bare counter when the name is empty.
    EXPECT_EQ(headlessText(1, "", c.values), c.counter);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BarText, ::testing::ValuesIn(kBarCases), [](const auto &row) { return std::string(row.param.name); });

struct UpdateCase {
    const char *name;
    ProgressValues kept;
    unsigned current;
    long total;
    ProgressValues expected;
};

// 65536 + 5 keeps its low 16 bits, 5. A negative total leaves both kept values as they were, while
// a zero total is stored like any other. 2^32 does not fit in 32 bits and is held at 0x7FFFFFFF.
const UpdateCase kUpdateCases[] = {
    {"plain_values_are_kept", {1, 2}, 12, 100, {12, 100}},
    {"current_keeps_low_16_bits", {0, 0}, 65536u + 5u, 7, {5, 7}},
    {"zero_total_is_a_value", {4, 9}, 0, 0, {0, 0}},
    {"negative_total_only_redraws", {5, 7}, 9, -1, {5, 7}},
    {"huge_total_held_to_32_bits", {0, 0}, 1, 0x1'0000'0000L, {1, 0x7FFF'FFFF}},
};

void PrintTo(const UpdateCase &row, std::ostream *os) { *os << row.name; }

class Update : public ::testing::TestWithParam<UpdateCase> { };

TEST_P(Update, KeepsWhatTheWindowDraws)
{
    const UpdateCase &c = GetParam();
    EXPECT_EQ(applyUpdate(c.kept, c.current, c.total), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Update, ::testing::ValuesIn(kUpdateCases), [](const auto &row) { return std::string(row.param.name); });

// 220 × 1 / 3 = 73.3 is cut to 73, 65535 of 1 is held at the full 220, and a zero or negative
// width fills nothing.
TEST(FilledWidth, NeverOutsideTheBar)
{
    EXPECT_EQ(filledWidth(0, {1, 3}), 0);
    EXPECT_EQ(filledWidth(-5, {1, 3}), 0);
    EXPECT_EQ(filledWidth(220, {1, 3}), 73);
    EXPECT_EQ(filledWidth(220, {65535, 1}), 220);
}

TEST(Caption, NamesTheDirection)
{
    // The trailing blanks are part of the captions and must match exactly.
    EXPECT_EQ(captionText(false), "Pr. na  TERMIN.");
    EXPECT_EQ(captionText(true), "Pr. na  PC       ");
    EXPECT_STREQ(kInitialCaption, "Now Communication!!");
}

struct DluCase {
    const char *name;
    DialogBase base;
    int dluX;
    int dluY;
    int pixelsX;
    int pixelsY;
};

// Pixels are dlu × base x / 4 across and dlu × base y / 8 down, rounded half away from zero. With
// base 7 × 13, 90 × 7 / 4 = 157.5 gives 158 and 44 × 13 / 8 = 71.5 gives 72, while −2 × 7 / 4 =
// −3.5 gives −4 and −4 × 13 / 8 = −6.5 gives −7.
const DluCase kDluCases[] = {
    {"even_base_exact", {8, 16}, 90, 44, 180, 88},
    {"odd_base_rounds_half_up", {7, 13}, 90, 44, 158, 72},
    {"window_offset", {7, 16}, 24, 24, 42, 48},
    {"zero_is_zero", {7, 13}, 0, 0, 0, 0},
    {"negative_rounds_away_from_zero", {7, 13}, -2, -4, -4, -7},
};

void PrintTo(const DluCase &row, std::ostream *os) { *os << row.name; }

class DialogUnits : public ::testing::TestWithParam<DluCase> { };

TEST_P(DialogUnits, ScaleByTheFont)
{
    const DluCase &c = GetParam();
    EXPECT_EQ(dluToPixelsX(c.dluX, c.base), c.pixelsX);
    EXPECT_EQ(dluToPixelsY(c.dluY, c.base), c.pixelsY);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DialogUnits, ::testing::ValuesIn(kDluCases), [](const auto &row) { return std::string(row.param.name); });

TEST(DialogBaseOf, AveragesTheLettersRounded)
{
    // 52 letters 364 pixels wide: 7 a letter.
    EXPECT_EQ(dialogBaseOf(364, 16).x, 7);
    // A letter height of 16 is the y base as it is.
    EXPECT_EQ(dialogBaseOf(364, 16).y, 16);
    // 7.5 a letter rounds up.
    EXPECT_EQ(dialogBaseOf(390, 16).x, 8);
    // A font that measures nothing still gives one pixel a unit.
    EXPECT_EQ(dialogBaseOf(0, 0).x, 1);
    EXPECT_EQ(dialogBaseOf(0, 0).y, 1);
}

TEST(HeadlessText, NameLeadsTheLine)
{
    // The name comes first, then two blanks, then the line for the kind; kinds other than 1 and 2
    // give an empty line even with a name.
    EXPECT_EQ(headlessText(1, "DATA.TXT", {12, 100}), "DATA.TXT  00012 / 00100");
    EXPECT_EQ(headlessText(2, "DATA.TXT", {1, 3}), "DATA.TXT  [###.......]  33.3%");
    EXPECT_EQ(headlessText(0, "DATA.TXT", {1, 3}), "");
    EXPECT_EQ(headlessText(3, "DATA.TXT", {1, 3}), "");
}

} // namespace
} // namespace zumo::progress
