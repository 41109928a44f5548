// The window-free pieces of cycle and wake-up mode: cycle lines, the
// terminal's answers and the waiting bar.
#include "cycle_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dalvex {
namespace {

// The expected kind and three fields of one line; a program line reads the same fields as its
// directory, program and wait file.
struct LineCase {
    const char *name;
    const char *line;
    CycleKind kind;
    const char *mask;    // or the program's directory
    const char *file;    // or the program
    const char *options; // or the wait file
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

// Only an upper-case R, W or X standing alone in the first field gives a kind, yet the fields are
// split even for a wrong line. A missing fourth field is empty and a fifth is dropped. A control
// character such as 0x01, tab or 0x7f in any field makes the line wrong.
const LineCase kLineCases[] = {
    {"receive", "R;6;ZAL.DAT;+F30", CycleKind::Receive, "6", "ZAL.DAT", "+F30"},
    {"send", "W;0;OKVSE.DAT;+F2", CycleKind::Send, "0", "OKVSE.DAT", "+F2"},
    {"program", "X;C:\\OBDELAVA\\;OBDELAJ.EXE;CAKAJ.FLG", CycleKind::Program, "C:\\OBDELAVA\\", "OBDELAJ.EXE",
        "CAKAJ.FLG"},
    {"lower_case_letter", "r;0;ZAL.DAT;+F30", CycleKind::Wrong, "0", "ZAL.DAT", "+F30"},
    {"unknown_letter", "Q;0;A;B", CycleKind::Wrong, "0", "A", "B"},
    {"letter_with_blank", "R ;0;A;B", CycleKind::Wrong, "0", "A", "B"},
    {"no_separator", "R", CycleKind::Wrong, "", "", ""},
    {"marker_text_as_letter", "nIgA;0;A;B", CycleKind::Wrong, "0", "A", "B"},
    {"empty_line", "", CycleKind::Wrong, "", "", ""},
    {"missing_options", "R;0;ZAL.DAT", CycleKind::Receive, "0", "ZAL.DAT", ""},
    {"extra_fields_ignored", "W;0;A.DAT;+F5;more", CycleKind::Send, "0", "A.DAT", "+F5"},
    {"control_character_in_file", "R;0;A.TXT\x01;+F5", CycleKind::Wrong, "0", "A.TXT\x01", "+F5"},
    {"tab_in_options", "W;0;A.TXT;+F5\t+R", CycleKind::Wrong, "0", "A.TXT", "+F5\t+R"},
    {"delete_in_program", "X;/opt/;RUN\x7f;WAIT", CycleKind::Wrong, "/opt/", "RUN\x7f", "WAIT"},
};

class CycleLineParse : public ::testing::TestWithParam<LineCase> { };

TEST_P(CycleLineParse, GivesKindAndFields)
{
    const LineCase &c = GetParam();
    // A longer line first: its fields must not leak into the next one.
    parseCycleLine(QStringLiteral("W;16;LEFT.DAT;+F99;x;y"));
    const CycleLine line = parseCycleLine(QString::fromUtf8(c.line));
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.mask, QString::fromUtf8(c.mask));
    EXPECT_EQ(line.file, QString::fromUtf8(c.file));
    EXPECT_EQ(line.options, QString::fromUtf8(c.options));
    // A program line reads the same fields by its own names.
    EXPECT_EQ(line.programDir(), line.mask);
    EXPECT_EQ(line.program(), line.file);
    EXPECT_EQ(line.waitFile(), line.options);
}

INSTANTIATE_TEST_SUITE_P(Lines, CycleLineParse, ::testing::ValuesIn(kLineCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(CycleLineList, IsFileSemicolonOptions)
{
    EXPECT_EQ(listLineOf(parseCycleLine(QStringLiteral("R;0;ZAL.DAT;+F30"))), QStringLiteral("ZAL.DAT;+F30"));
    // Without options the list line still ends in a semicolon.
    EXPECT_EQ(listLineOf(parseCycleLine(QStringLiteral("W;0;A.DAT"))), QStringLiteral("A.DAT;"));
}

TEST(CycleStatusFile, MatchesTheEndInAnyCase)
{
    EXPECT_TRUE(sendsCycleStatus(QStringLiteral("OKVSE.DAT")));
    EXPECT_TRUE(sendsCycleStatus(QStringLiteral("okvse.dat")));
    EXPECT_TRUE(sendsCycleStatus(QStringLiteral("SUB\\OKVSE.DAT")));
    // Only the end of the name is compared, in any case: "XOKVSE.DAT" matches, "OKVSE.DAT.BAK"
    // does not.
    EXPECT_TRUE(sendsCycleStatus(QStringLiteral("XOKVSE.DAT")));
    EXPECT_FALSE(sendsCycleStatus(QStringLiteral("OKVSE.DAT.BAK")));
    EXPECT_FALSE(sendsCycleStatus(QStringLiteral("OK.DAT")));
}

struct AnswerCase {
    const char *name;
    const char *received;
    WakeAnswer answer;
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

// The second character decides: '0' is Ready, '1' is NoProgram, anything else is Unexpected. The
// first character is ignored, and a one-character answer has no second character.
const AnswerCase kAnswerCases[] = {
    {"ready", "x0", WakeAnswer::Ready},
    {"ready_with_more", "A0WAKE", WakeAnswer::Ready},
    {"no_program", "x1", WakeAnswer::NoProgram},
    {"one_character", "0", WakeAnswer::Unexpected},
    {"other_second_character", "x7", WakeAnswer::Unexpected},
    {"zero_first_only", "0x", WakeAnswer::Unexpected},
};

class WakeAnswers : public ::testing::TestWithParam<AnswerCase> { };

TEST_P(WakeAnswers, AreJudgedByTheSecondCharacter)
{
    EXPECT_EQ(classifyWakeAnswer(QString::fromUtf8(GetParam().received)), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Answers, WakeAnswers, ::testing::ValuesIn(kAnswerCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST(WaitingBar, ClimbsToTheTopAndComesBackDown)
{
    BackAndForth bar;
    // The bar starts at 2.
    EXPECT_EQ(bar.value(), 2);
    int value = 0;
    // 97 steps up from 2 reach 99.
    for (int i = 0; i < 97; ++i)
        value = bar.next();
    EXPECT_EQ(value, 99);
    // At the top it turns and steps down.
    EXPECT_EQ(bar.next(), 98);
    // 95 steps down from 98 reach 3.
    for (int i = 0; i < 95; ++i)
        value = bar.next();
    EXPECT_EQ(value, 3);
    EXPECT_EQ(bar.next(), 2);
    // After 2 it turns up again.
    EXPECT_EQ(bar.next(), 3);
    // A thousand further steps never leave kLow..kHigh.
    for (int i = 0; i < 1000; ++i) {
        value = bar.next();
        ASSERT_GE(value, BackAndForth::kLow);
        ASSERT_LE(value, BackAndForth::kHigh);
    }
}

} // namespace
} // namespace dalvex
