// The pure rules the runs are built on: option strings, list lines, the copy
// list, the "ZAL.DAT" sequence of a send list, and the command line.
#include "command_line.h"
#include "list_rules.h"
#include "option_string.h"
#include "paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dalvex::test {
namespace {

// Shorthand for turning UTF-8 literals into QString in the tables.
QString q(const char *text) { return QString::fromUtf8(text); }

struct OptionCase {
    const char *name;
    bool infrared;
    int port;
    int speed;
    const char *portItem; // command-line port, "" for none
    const char *options;
    const char *path;
    Direction direction;
    const char *expected;
};

// The form is "[infrared item]+p<port> +b<speed> <options> \"<path>\"" followed by -R for Send or
// +R for Receive. Empty options leave two blanks. A COM item from the command line replaces the
// port number but keeps the infrared item.
const OptionCase kOptionCases[] = {
    {"plain_send", false, 1, 115200, "", "+F30", "/w/ZAL.DAT", Direction::Send, "+p1 +b115200 +F30 \"/w/ZAL.DAT\" -R"},
    {"receive_no_options", false, 16, 9600, "", "", "/w/(file)", Direction::Receive, "+p16 +b9600  \"/w/(file)\" +R"},
    {"infrared_item_first", true, 2, 19200, "", "+F10,5", "/w/A.DAT", Direction::Send,
        "+I\"libZumoeesi.so\" +p2 +b19200 +F10,5 \"/w/A.DAT\" -R"},
    {"port_override_replaces_port", false, 1, 57600, "COM3", "", "/w/A.DAT", Direction::Receive,
        "+p3 +b57600  \"/w/A.DAT\" +R"},
    {"port_override_keeps_infrared", true, 1, 9600, "COM12", "", "/w/A.DAT", Direction::Send,
        "+I\"libZumoeesi.so\" +p12 +b9600  \"/w/A.DAT\" -R"},
    {"path_with_blanks_quoted", false, 4, 38400, "", "+F8", "/w/my dir/B.DAT", Direction::Send,
        "+p4 +b38400 +F8 \"/w/my dir/B.DAT\" -R"},
};

class OptionString : public ::testing::TestWithParam<OptionCase> { };

// Built in the order the run uses: port text, command-line port override, then options and path,
// then direction.
TEST_P(OptionString, BuiltFromValues)
{
    const OptionCase &c = GetParam();
    const QString port =
        withPortOverride(portOptionsText(c.infrared, q("+I\"libZumoeesi.so\" "), c.port, c.speed), q(c.portItem));
    EXPECT_EQ(withDirection(transferOptions(port, q(c.options), q(c.path)), c.direction), q(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionString, ::testing::ValuesIn(kOptionCases),
    [](const auto &row) { return std::string(row.param.name); });

struct ListCase {
    const char *name;
    const char *line;
    bool entry;
    const char *file;
    const char *options;
};

// Text before ";" is the file, trimmed, with backslashes turned to slashes; the rest is the
// options. A line that is empty or blank is no entry.
const ListCase kListCases[] = {
    {"file_and_options", "ZAL.DAT;+F30", true, "ZAL.DAT", "+F30"},
    {"blanks_around_file", "  ART.DAT ;+F8,2", true, "ART.DAT", "+F8,2"},
    {"no_separator", "  ART.DAT ", true, "ART.DAT", ""},
    {"backslashes_read_as_slashes", "sub\\A.DAT;+F1", true, "sub/A.DAT", "+F1"},
    {"blank_line", "   ", false, "", ""},
    {"empty_line", "", false, "", ""},
};

class ListLine : public ::testing::TestWithParam<ListCase> { };

TEST_P(ListLine, NamesFileAndOptions)
{
    const ListCase &c = GetParam();
    const std::optional<ListEntry> entry = listEntry(q(c.line));
    ASSERT_EQ(entry.has_value(), c.entry);
    if (entry) {
        EXPECT_EQ(entry->file, q(c.file));
        EXPECT_EQ(entry->options, q(c.options));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListLine, ::testing::ValuesIn(kListCases), [](const auto &row) { return std::string(row.param.name); });

// The last non-blank line is the target, with its text after ";" dropped and its backslashes
// turned to slashes. Earlier non-blank lines are trimmed file names. A list with no non-blank line
// gives no value.
TEST(CopyList, LastLineNamesTheTargetAndBlankLinesAreSkipped)
{
    const std::optional<CopyList> list = copyList({q("A.DAT"), q("  "), q(" B.DAT "), q("OUT\\SUB;x"), q(""), q("  ")});
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->files, (QStringList{q("A.DAT"), q("B.DAT")}));
    EXPECT_EQ(list->target, q("OUT/SUB"));
    EXPECT_FALSE(copyList({q(""), q("  ")}).has_value());
    EXPECT_FALSE(copyList({}).has_value());
}

// One send list, line by line: what happens to "ZAL.DAT" and "ZALOK.DAT".
struct ZalStepCase {
    const char *name;
    std::vector<std::pair<const char *, int>> lines; // file, engine code
    std::vector<std::pair<bool, bool>> steps;        // emptied, status reset
};

// After a successful ZAL.DAT send the file is emptied and the status reset, and later lines keep
// their status even when they fail. Without that success every line resets. The name is matched in
// any case and in any directory. A later failing ZAL.DAT ends the keep.
const ZalStepCase kZalCases[] = {
    {"success_keeps_status_for_later_lines", {{"ZAL.DAT", 0}, {"ART.DAT", 0}, {"ART.DAT", 51}},
        {{true, true}, {false, false}, {false, false}}},
    {"failure_resets_after_every_line", {{"ZAL.DAT", 51}, {"ART.DAT", 0}}, {{false, true}, {false, true}}},
    {"no_zal_resets_every_line", {{"A.DAT", 0}, {"B.DAT", 51}}, {{false, true}, {false, true}}},
    {"zal_in_a_directory_any_case", {{"sub/zal.dat", 0}, {"B.DAT", 0}}, {{true, true}, {false, false}}},
    {"second_zal_failing_ends_the_keep", {{"ZAL.DAT", 0}, {"ZAL.DAT", 52}, {"B.DAT", 0}},
        {{true, true}, {false, true}, {false, true}}},
};

class ZalSteps : public ::testing::TestWithParam<ZalStepCase> { };

TEST_P(ZalSteps, FollowTheLastZalSend)
{
    const ZalStepCase &c = GetParam();
    // One sequence carries its state from line to line, so the steps depend on the order of the
    // lines.
    ZalSequence sequence;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        // Names the failing line's index in the report.
        SCOPED_TRACE(i);
        const ZalSequence::Step step = sequence.after(q(c.lines[i].first), c.lines[i].second);
        EXPECT_EQ(step.emptySentFile, c.steps[i].first);
        EXPECT_EQ(step.resetStatus, c.steps[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZalSteps, ::testing::ValuesIn(kZalCases), [](const auto &row) { return std::string(row.param.name); });

struct CommandCase {
    const char *name;
    const char *line;
    std::vector<const char *> items; // after the program
    RunKind kind;
    const char *identity; // nullptr: none
    const char *port;
};

// Items split on runs of blanks. The list's extension decides the kind. With mask 6 a third item
// is the identity, with mask 1 it is not. A COM item is never an identity, and the port is
// returned in upper case.
const CommandCase kCommandCases[] = {
    {"send_list", "DAN.VEN 0", {"DAN.VEN", "0"}, RunKind::Send, nullptr, ""},
    {"runs_of_blanks", "  DAN.NOT    6   ID7 ", {"DAN.NOT", "6", "ID7"}, RunKind::Receive, "ID7", ""},
    {"identity_needs_mask_bit", "K.KRG 1 ID7", {"K.KRG", "1", "ID7"}, RunKind::Cycle, nullptr, ""},
    {"port_item_is_no_identity", "K.KRG 2 COM3", {"K.KRG", "2", "COM3"}, RunKind::Cycle, nullptr, "COM3"},
    {"item_four_wins", "W.WKP 2 ID1 com4", {"W.WKP", "2", "ID1", "com4"}, RunKind::WakeUp, "ID1", "COM4"},
    {"identity_after_port", "A.VEN 6 COM2 ID9", {"A.VEN", "6", "COM2", "ID9"}, RunKind::Send, "ID9", "COM2"},
    {"unknown_type", "A.TXT 0", {"A.TXT", "0"}, RunKind::Unknown, nullptr, ""},
};

class CommandLine : public ::testing::TestWithParam<CommandCase> { };

TEST_P(CommandLine, ItemsKindIdentityAndPort)
{
    const CommandCase &c = GetParam();
    // The program name stays as item 0, so the list file is item 1.
    const QStringList items = commandItems(q("Dalvex"), q(c.line));
    QStringList expected{q("Dalvex")};
    for (const char *item : c.items)
        expected << q(item);
    EXPECT_EQ(items, expected);
    EXPECT_EQ(runKindOf(items[1]), c.kind);
    const std::optional<QString> id = identityItem(items);
    ASSERT_EQ(id.has_value(), c.identity != nullptr);
    if (id) {
        EXPECT_EQ(*id, q(c.identity));
    }
    EXPECT_EQ(portItem(items), q(c.port));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kCommandCases),
    [](const auto &row) { return std::string(row.param.name); });

// Blanks around the number and a minus sign are accepted. An empty text, a fraction or trailing
// letters throw a type-mismatch failure numbered 13. Any other exception type escapes and fails
// the test.
TEST(WholeNumber, BlanksAllowedAnythingElseIsATypeFailure)
{
    EXPECT_EQ(toWholeNumber(q(" 12 ")), 12);
    EXPECT_EQ(toWholeNumber(q("-3")), -3);
    for (const char *bad : {"", "1.5", "12a", "x"}) {
        SCOPED_TRACE(bad);
        try {
            toWholeNumber(q(bad));
            ADD_FAILURE() << "accepted";
        } catch (const RunTimeFailure &failure) {
            EXPECT_EQ(failure.kind, RunTimeFailure::Kind::TypeMismatch);
            EXPECT_EQ(failure.number, 13);
        }
    }
}

} // namespace
} // namespace dalvex::test
