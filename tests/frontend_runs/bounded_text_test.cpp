// The pieces the runs use to read what a terminal or an operator left on
// disk: lines capped in length, and a copy target placed under its roots.
#include "copy_roots.h"
#include "list_rules.h"
#include "text_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace dalvex::test {
namespace {

struct LineCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines; // "<long>" for a line over the cap
};
// gtest prints the parameter through this, so a failure names the row instead of dumping bytes as
// long as kLineCap.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

// Exactly kLineCap bytes still count as a normal line, kept whole.
const std::string kAtCap(static_cast<std::size_t>(kLineCap), 'a');
// One byte more than the cap marks the line tooLong, so its text is not compared.
const std::string kOverCap(static_cast<std::size_t>(kLineCap) + 1, 'b');

// CR LF and LF both end a line. A last line without an end is still read. A final line end adds no
// empty line: "\r\n\r\nX\r\n" gives three lines, not four. A line five caps long yields a single
// "<long>", and reading resumes at "z".
const LineCase kLineCases[] = {
    {"crlf_and_lf", "A\r\nB\nC", {"A", "B", "C"}},
    {"empty_lines_kept", "\r\n\r\nX\r\n", {"", "", "X"}},
    {"empty_file", "", {}},
    {"line_at_the_cap", kAtCap + "\r\nnext\r\n", {kAtCap, "next"}},
    {"line_over_the_cap", "first\n" + kOverCap + "\nnext\n", {"first", "<long>", "next"}},
    {"last_line_over_the_cap_without_end", "first\n" + kOverCap, {"first", "<long>"}},
    {"several_caps_long", std::string(5 * static_cast<std::size_t>(kLineCap), 'c') + "\nz", {"<long>", "z"}},
};

class CappedLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(CappedLines, AreReadWithLongLinesMarked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("L.NOT"));
    // Binary mode writes the bytes unchanged, so CR LF reaches the reader as written.
    std::ofstream(path.toStdString(), std::ios::binary) << GetParam().bytes;
    std::vector<TextLine> lines;
    QString error;
    ASSERT_TRUE(readTextLines(path, lines, error)) << error.toStdString();
    std::vector<std::string> got;
    for (const TextLine &line : lines)
        got.push_back(line.tooLong ? "<long>" : line.text.toStdString());
    EXPECT_EQ(got, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CappedLines, ::testing::ValuesIn(kLineCases), [](const auto &row) { return std::string(row.param.name); });

// The result alone cannot tell a missing file from a failure, so the empty error marks absence. A
// directory and a FIFO both fail with a message.
TEST(CappedLines, MissingIsNoErrorAndAnythingButAFileIsOne)
{
    QTemporaryDir dir;
    std::vector<TextLine> lines;
    QString error;
    EXPECT_FALSE(readTextLines(dir.filePath(QStringLiteral("none")), lines, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(readTextLines(dir.path(), lines, error));
    EXPECT_FALSE(error.isEmpty());
    const QString fifo = dir.filePath(QStringLiteral("F.KRG"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    error.clear();
    // If readTextLines opened the FIFO for reading before checking its type, the open would wait
    // for a writer and hang the test.
    EXPECT_FALSE(readTextLines(fifo, lines, error)); // returns at once: no writer needed
    EXPECT_EQ(error, QStringLiteral("not a regular file"));
}

struct PlaceCase {
    const char *name;
    const char *path;
    Placement placement;
    const char *root;  // when inside
    const char *below; // joined with "/"
};
void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

// Single dots and doubled slashes are dropped. Roots match by whole components, so "/p/INX" is
// outside "/p/IN". The deepest matching root is chosen. Any "..", even one leading back inside, is
// ClimbsUp. A tab is BadCharacter.
const PlaceCase kPlaceCases[] = {
    {"the_root_itself", "/p/IN/", Placement::Inside, "/p/IN", ""},
    {"below_the_root", "/p/IN/KAM/./X", Placement::Inside, "/p/IN", "KAM/X"},
    {"doubled_slashes", "/p//IN//KAM", Placement::Inside, "/p/IN", "KAM"},
    {"deepest_root_wins", "/srv/a/b/c", Placement::Inside, "/srv/a/b", "c"},
    {"beside_a_root", "/p/INX/KAM", Placement::Outside, "", ""},
    {"above_a_root", "/p", Placement::Outside, "", ""},
    {"dots_that_lead_back", "/p/IN/KAM/../KAM", Placement::ClimbsUp, "", ""},
    {"dots_out", "/p/IN/../etc", Placement::ClimbsUp, "", ""},
    {"control_character", "/p/IN/K\tM", Placement::BadCharacter, "", ""},
};

class CopyPlace : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(CopyPlace, IsJudgedByItsTextAlone)
{
    const PlaceCase &c = GetParam();
    // The rows show that copyRoots drops relative entries, splits on both ";" and ":", strips
    // trailing slashes and keeps the order given.
    const QStringList roots = copyRoots(
        QStringLiteral("/p/IN/"), QStringLiteral("relative;/srv/a"), QStringLiteral("/srv/a/b/:also-relative"));
    ASSERT_EQ(roots, (QStringList{QStringLiteral("/p/IN"), QStringLiteral("/srv/a"), QStringLiteral("/srv/a/b")}));
    RootedPath placed;
    EXPECT_EQ(placeUnderRoot(roots, QString::fromUtf8(c.path), placed), c.placement);
    // Root and the components below it are checked only for Inside; other results leave them
    // unchecked.
    if (c.placement == Placement::Inside) {
        EXPECT_EQ(placed.root.toStdString(), c.root);
        EXPECT_EQ(placed.below.join(QLatin1Char('/')).toStdString(), c.below);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyPlace, ::testing::ValuesIn(kPlaceCases), [](const auto &row) { return std::string(row.param.name); });

struct NameCase {
    const char *text;
    bool own;
};

// The own-file names are matched without regard to case, as "LOG.txt" and "log.TXT" show; other
// names such as "A.DAT" are not.
TEST(OwnFiles, AreKnownInAnyCase)
{
    const NameCase cases[] = {
        {"LOG.txt", true},
        {"log.TXT", true},
        {"Vevaravev AVE.ini", true},
        {"OKVSE.DAT", true},
        {"tmp.not", true},
        {"DAY.KRG", true},
        {"a.wkp", true},
        {"ID.HAS", true},
        {"id1.dat", true},
        {"A.DAT", false},
        {"NOT", false},
        {"ORDERS.TXT", false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(isOwnFile(QString::fromUtf8(c.text)), c.own) << c.text;
}

// Only ASCII digits and commas count: an empty text, a blank, a sign, a quote or a full-width
// digit each fail.
TEST(FieldLists, AreDigitsAndCommasOnly)
{
    const NameCase cases[] = {
        {"10,5,3", true}, {"30", true}, {"10,\"5", false}, {"", false}, {"1 2", false}, {"1,+N", false},
        {"1\xef\xbc\x91", false}, // a full-width digit
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(isFieldList(QString::fromUtf8(c.text)), c.own) << c.text;
}

// The extensions that need no options are the engine's program files.
TEST(ProgramExtensions, AreTheEnginesProgramFiles)
{
    // Only exact three-letter matches pass, in either case; a trailing blank or leading dot fails.
    const NameCase cases[] = {
        {"PD3", true},
        {"EX3", true},
        {"FN3", true},
        {"fn3", true},
        {"PD4", false},
        {"DAT", false},
        {"", false},
        {"PD", false},
        {"PD3 ", false},
        {".PD3", false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(isProgramExtension(QString::fromUtf8(c.text)), c.own) << c.text;
}

// An identity becomes a directory name: ASCII letters of either case and
// digits only, the rule for a typed identity and one read from "id.dat".
TEST(Identities, AreAsciiLettersAndDigits)
{
    // An empty text counts as an identity; any punctuation, "..", or a non-ASCII letter fails, so
    // the result is always a single safe path component.
    const NameCase cases[] = {
        {"A7", true}, {"a7", true}, {"", true}, {"0123456789", true}, {"abcXYZ", true}, {"A-7", false}, {"A 7", false},
        {"A.7", false}, {"A/7", false}, {"..", false}, {"\xc4\x8c", false}, // a letter outside ASCII
        {"\xef\xbc\xa1", false},                                            // a full-width A
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(isIdentity(QString::fromUtf8(c.text)), c.own) << c.text;
}

} // namespace
} // namespace dalvex::test
