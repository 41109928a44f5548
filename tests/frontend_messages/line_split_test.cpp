// Detailed and simple line splitting, and the keyed scrambler.
#include "line_split.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <climits>

namespace dalvex {

// Printed by GoogleTest when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace test {
namespace {

// One line split at one separator: fields lists every field in order, and separatorFound tells
// whether the separator occurred at all.
struct DetailedCase {
    const char *name;
    const char *line;
    char separator;
    QStringList fields;
    bool separatorFound;
};

// A separator at either end gives an empty field there, "A;;" yields three fields, and an empty
// line yields one empty field, never none. With no separator the whole line is the single field.
const DetailedCase kDetailedCases[] = {
    {"three_letters", "A;B;C", ';', {"A", "B", "C"}, true},
    {"letter_then_two_separators", "A;;", ';', {"A", "", ""}, true},
    {"no_separator_is_one_field", "ABC", ';', {"ABC"}, false},
    {"empty_line_is_one_empty_field", "", ';', {""}, false},
    {"marker_text_is_a_field", "nIgA", ';', {"nIgA"}, false},
    {"leading_separator", ";A", ';', {"", "A"}, true},
    {"fld_fields_line", "4 10 2", ' ', {"4", "10", "2"}, true},
    {"path", "C:\\DATA\\IN\\", '\\', {"C:", "DATA", "IN", ""}, true},
    {"list_line", "R;C:\\IN;ART.DAT;+F30", ';', {"R", "C:\\IN", "ART.DAT", "+F30"}, true},
};

class DetailedSplit : public ::testing::TestWithParam<DetailedCase> { };

TEST_P(DetailedSplit, FieldsAndWhetherASeparatorWasFound)
{
    const DetailedCase &tc = GetParam();
    const SplitFields s = splitFields(QString::fromUtf8(tc.line), QChar::fromLatin1(tc.separator));
    EXPECT_EQ(s.fields, tc.fields);
    EXPECT_EQ(s.separatorFound, tc.separatorFound);
    // None of these lines is near the 99-field limit, so truncated must stay false.
    EXPECT_FALSE(s.truncated);
    // A field the line does not have is empty.
    EXPECT_EQ(s.field(tc.fields.size()), QString());
    EXPECT_EQ(s.field(-1), QString());
}

INSTANTIATE_TEST_SUITE_P(Lines, DetailedSplit, ::testing::ValuesIn(kDetailedCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(DetailedSplitState, ALineNeverSeesTheFieldsOfAnEarlierOne)
{
    // The first result is discarded; only its effect on the next call matters.
    splitFields(QStringLiteral("A;B;C"), u';');
    const SplitFields s = splitFields(QStringLiteral("X;Y"), u';');
    EXPECT_EQ(s.fields, (QStringList{"X", "Y"}));
    // Index 2 was "C" in the first line; an empty string shows no state carried over.
    EXPECT_EQ(s.field(2), QString());
}

// "f1;f2;...;fN"
QString numberedFields(int count)
{
    // For example count 3 gives "f1;f2;f3", with count - 1 separators; each field names its own
    // position, so a dropped or shifted field shows.
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << QStringLiteral("f%1").arg(i);
    return parts.join(u';');
}

TEST(DetailedSplitBounds, NinetyEightSeparatorsFillAllNinetyNineFields)
{
    // 99 fields have 98 separators, the most that can be kept in full, so nothing is dropped and
    // truncated stays false.
    const SplitFields s = splitFields(numberedFields(99), u';');
    EXPECT_EQ(s.fields.size(), 99);
    EXPECT_EQ(s.field(97), QStringLiteral("f98"));
    EXPECT_EQ(s.field(98), QStringLiteral("f99"));
    EXPECT_FALSE(s.truncated);
}

TEST(DetailedSplitBounds, FieldsPastNinetyNineAreDropped)
{
    // 100 fields have 99 separators; the first 99 fields are kept, with f99 last, and truncated is
    // set. 1000 shows the count stays at 99.
    for (int count : {100, 101, 1000}) {
        SCOPED_TRACE(count);
        const SplitFields s = splitFields(numberedFields(count), u';');
        EXPECT_EQ(s.fields.size(), 99);
        EXPECT_EQ(s.field(0), QStringLiteral("f1"));
        EXPECT_EQ(s.field(98), QStringLiteral("f99"));
        EXPECT_TRUE(s.truncated);
    }
    // The 99th separator ends the last field even when nothing follows it.
    const SplitFields exact = splitFields(numberedFields(99) + u';', u';');
    EXPECT_EQ(exact.fields.size(), 99);
    // The dropped hundredth field would be empty, yet truncated is set: reaching the 99th
    // separator is enough.
    EXPECT_TRUE(exact.truncated);
    EXPECT_FALSE(splitFields(QStringLiteral("A;B"), u';').truncated);
}

// One text split at its first dot into name and extension.
struct SimpleCase {
    const char *name;
    const char *text;
    const char *namePart;
    const char *extensionPart;
    bool separatorFound;
};

// Only the first dot splits, so "ART.OLD.DAT" keeps "OLD.DAT" as its extension; a dot at either
// end leaves that part empty but still counts as found.
const SimpleCase kSimpleCases[] = {
    {"name_and_extension", "ZAL.DAT", "ZAL", "DAT", true},
    {"no_dot_keeps_the_whole_name", "ZAL", "ZAL", "", false},
    {"empty_gives_empty", "", "", "", false},
    {"first_dot_only", "ART.OLD.DAT", "ART", "OLD.DAT", true},
    {"leading_dot", ".DAT", "", "DAT", true},
    {"trailing_dot", "ZAL.", "ZAL", "", true},
};

class SimpleSplit : public ::testing::TestWithParam<SimpleCase> { };

TEST_P(SimpleSplit, NameAndExtension)
{
    const SimpleCase &tc = GetParam();
    const NameParts parts = splitAtFirst(QString::fromUtf8(tc.text), u'.');
    EXPECT_EQ(parts.name, QString::fromUtf8(tc.namePart));
    EXPECT_EQ(parts.extension, QString::fromUtf8(tc.extensionPart));
    EXPECT_EQ(parts.separatorFound, tc.separatorFound);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SimpleSplit, ::testing::ValuesIn(kSimpleCases), [](const auto &row) { return std::string(row.param.name); });

// Scrambling.
bool inAlphabet(QChar c)
{
    // The 64 symbols the scrambler moves: 10 digits, codes 63 to 90 ('?', '@', then 'A' to 'Z', 28
    // in all) and 26 lowercase letters; the every_symbol row lists them in this order.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= 63 && u <= 90) || (u >= u'a' && u <= u'z');
}

struct RoundTripCase {
    const char *name;
    const char *text;
    qint32 seed, a, b;
};

// Zero, negative and INT_MIN or INT_MAX numbers must still give the text back; slash, colon,
// underscore, dot, '!' and the non-ASCII letters are outside the alphabet and must be kept.
const RoundTripCase kRoundTripCases[] = {
    {"settings_key", "Geslo123", kSettingsScrambleKey, kSettingsScrambleKey, kSettingsScrambleKey},
    {"blanks_and_hyphens", "COM 1 - port-2 x", 7, 7, 7},
    {"every_symbol", "0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 11, 3, 5},
    {"outside_alphabet_kept", "a/b\\c.d:e_f!g\u010d\u017e", 1, 2, 3},
    {"empty", "", 7, 7, 7},
    {"zero_key", "ABCabc", 0, 0, 0},
    {"negative_key", "ABCabc-019", -12345, -7, -99},
    {"extreme_key", "ABCabc-019", INT_MIN, INT_MAX, INT_MIN},
};

class ScrambleRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(ScrambleRoundTrip, SameNumbersGiveTheTextBack)
{
    const RoundTripCase &tc = GetParam();
    const QString original = QString::fromUtf8(tc.text);
    Scrambler scrambler;
    QString text = original;
    const QString returned = scrambler.Pretvorba(text, tc.seed, tc.a, tc.b);
    EXPECT_EQ(returned, text); // changed in place and returned
    // Length must match before positions are compared, since the loop indexes both strings.
    ASSERT_EQ(text.size(), original.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (inAlphabet(original[i]))
            EXPECT_TRUE(inAlphabet(text[i])) << "position " << i;
        else
            EXPECT_EQ(text[i], original[i]) << "position " << i;
    }
    // A second call given the same three numbers starts the stream afresh, so applying it to the
    // scrambled text returns the original.
    scrambler.Pretvorba(text, tc.seed, tc.a, tc.b);
    EXPECT_EQ(text, original);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScrambleRoundTrip, ::testing::ValuesIn(kRoundTripCases),
    [](const auto &row) { return std::string(row.param.name); });

// Values worked out by hand: seed 7, A 7, b 7 give multiplier 29 and
// increment 15; the seeds run 218, 6337 (low six bits 26, 1). Seed -100 with
// multiplier 1 and increment 1 gives -99, whose low six bits are 29.
struct StreamCase {
    const char *name;
    const char *text;
    qint32 seed, a, b;
    const char *expected;
};

// Each symbol outside the alphabet is skipped without taking a seed, so "0-0" still uses 26 then
// 1. In the last row seed -1 with multiplier 1 and increment 1 steps to 0, leaving the first '0'
// unchanged, then to 1, which gives '1'.
const StreamCase kStreamCases[] = {
    {"key_7", "00", 7, 7, 7, "O1"},
    {"symbols_outside_do_not_move_the_stream", "0-0", 7, 7, 7, "O-1"},
    {"negative_intermediate_keeps_its_sign", "0", -100, 0, 0, "R"},
    {"zero_seed_first_step", "00", -1, 0, 0, "01"},
};

class ScrambleStream : public ::testing::TestWithParam<StreamCase> { };

TEST_P(ScrambleStream, MatchesTheHandWorkedValues)
{
    const StreamCase &tc = GetParam();
    Scrambler scrambler;
    QString text = QString::fromUtf8(tc.text);
    // In alphabet order '0' is symbol 0 and 'A' symbol 12, so the expected 'O' and 'R' are symbols
    // 26 and 29.
    EXPECT_EQ(scrambler.Pretvorba(text, tc.seed, tc.a, tc.b), QString::fromUtf8(tc.expected));
}

INSTANTIATE_TEST_SUITE_P(Values, ScrambleStream, ::testing::ValuesIn(kStreamCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ScrambleState, KeptBetweenCalls)
{
    Scrambler scrambler;
    QString first = QStringLiteral("0");
    QString second = QStringLiteral("0");
    scrambler.Pretvorba(first, 7, 7, 7);
    scrambler.Pretvorba(second); // continues from seed 218 with the same numbers
    EXPECT_EQ(first + second, QStringLiteral("O1"));
}

TEST(ScrambleState, DefaultsWhenNoNumberWasEverGiven)
{
    // Seed 0, multiplier 25173, increment 13849: the first seed is 13849,
    // low six bits 25.
    Scrambler scrambler;
    QString text = QStringLiteral("0");
    // Symbol 25 in alphabet order is 'N'.
    EXPECT_EQ(scrambler.Pretvorba(text), QStringLiteral("N"));
}

} // namespace
} // namespace test
} // namespace dalvex
