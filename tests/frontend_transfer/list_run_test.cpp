// List runs from the command line: send lists with "ZAL.DAT" and
// "ZALOK.DAT", receive lists with the copy step after them, and the port
// override of a "COM" item.
#include "message_lookup.h"
#include "transfer_fixture.h"

#include <sys/stat.h>

#include <iterator>
#include <ostream>

namespace dalvex::test {
namespace {

using namespace std::string_literals;

// The list sends B.DAT and then ZAL.DAT, each with +F5; each test may overwrite ZAL.VEN before it
// loads.
class SendList : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        writeFile(home() / "ZAL.VEN", "B.DAT;+F5\r\nZAL.DAT;+F5\r\n");
        writeFile(home() / "ZAL.DAT", "AAAAA\r\nBBBBB\r\n");
        writeFile(home() / "B.DAT", "CCCCC\r\n");
    }
};

TEST_F(SendList, TwoLinesDeliverBothFilesEmptyZalDatAndRecordOne)
{
    NorvisimProcess &sim = startReceivingTerminal(2);
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("ZAL.VEN 0")), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(readFile(terminalDir() / "B.DAT"), "CCCCC\r\n");
    EXPECT_EQ(readFile(terminalDir() / "ZAL.DAT"), "AAAAA\r\nBBBBB\r\n");
    EXPECT_EQ(occurrences(log(), resultHeadingText(0)), 2);
    EXPECT_EQ(readFile(home() / "ZAL.DAT"), "");
    EXPECT_EQ(readFile(home() / "B.DAT"), "CCCCC\r\n");
    EXPECT_EQ(readFile(home() / "ZALOK.DAT"), "1\r\n");
}

// B.DAT succeeding after ZAL.DAT leaves ZALOK.DAT at "1\r\n"; only the line naming ZAL.DAT sets
// it.
TEST_F(SendList, LaterLineKeepsTheOutcomeOfZalDat)
{
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\nB.DAT;+F5\r\n");
    NorvisimProcess &sim = startReceivingTerminal(2);
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("ZAL.VEN 0")), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(readFile(home() / "ZALOK.DAT"), "1\r\n");
}

// The list is named in lower case and is still found. Both lines produce a result but none with
// code 0, so ZAL.DAT keeps its records and the earlier "1\r\n" becomes "0\r\n".
TEST_F(SendList, FailedSendKeepsZalDatAndRecordsZero)
{
    writeFile(home() / "ZALOK.DAT", "1\r\n");
    TransferForm form; // port 1 names no device: every transfer fails
    EXPECT_EQ(load(form, QStringLiteral("zal.ven 0")), 1);
    EXPECT_EQ(occurrences(log(), resultHeadingText(0)), 0);
    EXPECT_EQ(occurrences(log(), "RET PRIKAZ"), 2);
    EXPECT_EQ(readFile(home() / "ZAL.DAT"), "AAAAA\r\nBBBBB\r\n");
    EXPECT_EQ(readFile(home() / "ZALOK.DAT"), "0\r\n");
}

// The "com3" item is upper-cased to COM3 and turns into the port options "+p3 +b115200 ", trailing
// space included.
TEST_F(SendList, PortOverrideFromTheCommandLineSendsOnThatPort)
{
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\n");
    NorvisimProcess &sim = startReceivingTerminal(1, 3);
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("ZAL.VEN 0 com3")), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(form.runState().portOverride, QStringLiteral("COM3"));
    EXPECT_EQ(form.options().portOptions, QStringLiteral("+p3 +b115200 "));
    EXPECT_EQ(readFile(terminalDir() / "ZAL.DAT"), "AAAAA\r\nBBBBB\r\n");
}

// Message 8 is shown and the log names the missing list file, and the program ends with 1.
TEST_F(SendList, MissingListShowsMessage8AndEnds)
{
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("NONE.VEN 0")), 1);
    EXPECT_NE(log().find(messageTitleText(8)), std::string::npos);
    EXPECT_NE(log().find("NONE.VEN"), std::string::npos);
}

// An empty list is not an error: the exit code is 0 and no result is shown.
TEST_F(SendList, EmptyListCallsNoEngineAndShowsNoResult)
{
    writeFile(home() / "E.VEN", "");
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("E.VEN 0")), 0);
    EXPECT_EQ(occurrences(log(), "RET PRIKAZ"), 0);
}

// A control character in a list or cycle line refuses the line before the
// engine is called: a NUL would cut " +R" off a receive and send the file.
struct ControlLineCase {
    const char *name;
    const char *commandLine;
    const char *file;
    std::string content;
    std::string refusal;
};
void PrintTo(const ControlLineCase &c, std::ostream *os) { *os << c.name; }

// A refused list line shows result heading 7, while a refused ".KRG" cycle line shows message
// title 33.
const ControlLineCase kControlLineCases[] = {
    {"nul_in_receive_list", "X.NOT 0", "X.NOT", "A.TXT\0;+F5\r\n"s, resultHeadingText(7)},
    {"escape_in_receive_list", "X.NOT 0", "X.NOT", "A.TXT;+F5\x1b\r\n", resultHeadingText(7)},
    {"nul_in_cycle_receive_line", "X.KRG 0", "X.KRG", "R;0;A.TXT\0;+F5\r\n"s, messageTitleText(33)},
};

class ControlLine : public TransferTest, public ::testing::WithParamInterface<ControlLineCase> { };

TEST_P(ControlLine, IsRefusedAndNeverReachesTheEngine)
{
    const ControlLineCase &c = GetParam();
    writeFile(home() / "A.TXT", "AAAAA\r\n");
    writeFile(home() / c.file, c.content);
    NorvisimProcess &sim = startReceivingTerminal(1);
    TransferForm form;
    EXPECT_EQ(load(form, QString::fromUtf8(c.commandLine)), 1);
    const std::string text = log();
    EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
    EXPECT_EQ(text.find(resultHeadingText(0)), std::string::npos) << text;
    // The NUL from the file must not reach the log either.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_FALSE(fs::exists(terminalDir() / "A.TXT"));
    // The terminal logged no "rx" line at all, so nothing was sent to it.
    EXPECT_EQ(sim.count("rx"), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, ControlLine, ::testing::ValuesIn(kControlLineCases),
    [](const auto &row) { return std::string(row.param.name); });

// --- receive list and copy step --------------------------------------------

TEST_F(TransferTest, ReceiveListThenCopyStepWithIdHasFromTheTerminal)
{
    // The terminal sends a file and its copy list (the same bytes twice: a
    // copy list that names itself and its target).
    const fs::path sent = terminalDir() / "ID.HAS";
    // Each line is padded to the 10-character field width; the padding does not stop POSTA from
    // being used as the target directory.
    writeFile(sent, "A.DAT     \r\nPOSTA     \r\n");
    writeFile(home() / "IN.NOT", "A.DAT;\r\nID.HAS;\r\n");
    NorvisimProcess &sim =
        startTerminal({"--send", sent.string(), "--fields", "10", "--transfers", "2", "--timeout", "10"});
    TransferForm form;
    // The lower-case "in.not" still finds IN.NOT; two receives and then one copy follow.
    EXPECT_EQ(load(form, QStringLiteral("in.not 0")), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(occurrences(log(), resultHeadingText(0)), 2);
    EXPECT_EQ(readFile(home() / "POSTA" / "A.DAT"), readFile(home() / "A.DAT"));
    EXPECT_EQ(occurrences(log(), resultHeadingText(95)), 1);
    EXPECT_EQ(readFile(home() / "OK.DAT"), "OK\r\n");
}

// headings holds results and message titles expected in the log; copied holds paths under IN whose
// bytes must equal the file of the same name directly under IN.
struct CopyCase {
    const char *name;
    std::string idHas;
    std::vector<std::string> headings;    // in the log, in this order
    std::string okDat;                    // "" when none is written
    bool blockTarget = false;             // the target's parent is a plain file
    std::vector<std::string> copied;      // files in the target afterwards, under IN
    std::vector<std::string> absent = {}; // never written, under the program directory
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class CopyStep : public TransferTest, public ::testing::WithParamInterface<CopyCase> { };

TEST_P(CopyStep, ReportsEachFileAndWritesOkDat)
{
    const CopyCase &c = GetParam();
    // Received files and ID.HAS live under home/IN here.
    storeReceiveDirectory("IN");
    // The run receives the two files the copy list may name.
    writeFile(home() / "tmp.NOT", "A.DAT;\r\nB.DAT;\r\n");
    startSendingTerminal("ab\r\n", 2);
    // With BLOCK a plain file, the directory BLOCK/SUB cannot be made.
    if (c.blockTarget)
        writeFile(home() / "IN" / "BLOCK", "x");
    if (!c.idHas.empty())
        writeFile(home() / "IN" / "ID.HAS", c.idHas);
    TransferForm form;
    const int exitCode = load(form, QStringLiteral("tmp.NOT 0"));
    const std::string text = log();
    std::size_t at = 0;
    // Each search starts at the position where the previous heading was found.
    for (const std::string &heading : c.headings) {
        at = text.find(heading, at);
        ASSERT_NE(at, std::string::npos) << heading;
    }
    // Two results of the receives, then one per copy.
    EXPECT_EQ(occurrences(text, "RET PRIKAZ"), 2 + static_cast<int>(c.headings.size()) - (c.blockTarget ? 2 : 0));
    if (c.okDat.empty()) {
        EXPECT_FALSE(fs::exists(home() / "OK.DAT"));
    } else {
        EXPECT_EQ(readFile(home() / "OK.DAT"), c.okDat) << text;
    }
    // The exit code is 0 when OK.DAT says "OK\r\n" or was never written, and 1 when it says
    // "NE\r\n".
    EXPECT_EQ(exitCode, c.okDat == "OK\r\n" || c.okDat.empty() ? 0 : 1);
    for (const std::string &file : c.copied)
        EXPECT_EQ(readFile(home() / "IN" / file), readFile(home() / "IN" / fs::path(file).filename()));
    // symlink_status is used so that even a dangling link at that name counts as written.
    for (const std::string &file : c.absent)
        EXPECT_FALSE(fs::exists(fs::symlink_status(home() / file))) << file;
}

// The last line of ID.HAS names the target and the lines before it name files. In source_missing,
// A.DAT gives 95 and the unreceived X.DAT gives 97, so OK.DAT says "NE\r\n"; in all_copied, the
// line " b.dat " still yields KAM/B.DAT.
const CopyCase kCopyCases[] = {
    {"all_copied", "A.DAT\r\n b.dat \r\nKAM\r\n", {resultHeadingText(95), resultHeadingText(95)}, "OK\r\n", false,
        {"KAM/A.DAT", "KAM/B.DAT"}},
    {"source_missing", "A.DAT\r\nX.DAT\r\nKAM;\r\n", {resultHeadingText(95), resultHeadingText(97)}, "NE\r\n", false,
        {"KAM/A.DAT"}},
    {"target_cannot_be_made", "A.DAT\r\nBLOCK/SUB\r\n",
        {messageTitleText(19), messageTitleText(8), resultHeadingText(96)}, "NE\r\n", true, {}},
    {"no_id_has", "", {}, "", false, {}},
    // Lines that are not a plain name in the receiving directory name nothing
    // the terminal sent: reported like a missing file, nothing copied.
    {"parent_directory", "../tmp.NOT\r\nA.DAT\r\nKAM\r\n", {resultHeadingText(97), resultHeadingText(95)}, "NE\r\n",
        false, {"KAM/A.DAT"}, {"IN/KAM/tmp.NOT"}},
    {"backslash_parent_directory", "..\\tmp.NOT\r\nKAM\r\n", {resultHeadingText(97)}, "NE\r\n", false, {},
        {"IN/KAM/tmp.NOT"}},
    {"slash_in_name", "./A.DAT\r\nKAM\r\n", {resultHeadingText(97)}, "NE\r\n", false, {}, {"IN/KAM/A.DAT"}},
    {"absolute_name", "/etc/hostname\r\nKAM\r\n", {resultHeadingText(97)}, "NE\r\n", false, {}, {"IN/KAM/hostname"}},
    {"nul_in_name", "A.DAT\0ZZ\r\nKAM\r\n"s, {resultHeadingText(97)}, "NE\r\n", false, {}, {"IN/KAM/A.DAT"}},
    {"control_character_in_name", "A.DAT\x01\r\nKAM\r\n", {resultHeadingText(97)}, "NE\r\n", false, {},
        {"IN/KAM/A.DAT"}},
};

INSTANTIATE_TEST_SUITE_P(
    IdHas, CopyStep, ::testing::ValuesIn(kCopyCases), [](const auto &row) { return std::string(row.param.name); });

// What stands at the target name is replaced only when it is a plain data
// file: a link is not followed, and a link, an executable, a directory or a
// FIFO stays as it was.
struct TargetCase {
    const char *name;
    // place builds the object at target; only the link case uses victim, a file outside the
    // program directory.
    void (*place)(const fs::path &target, const fs::path &victim);
};
void PrintTo(const TargetCase &c, std::ostream *os) { *os << c.name; }

const TargetCase kTargetCases[] = {
    {"symlink_to_a_file_elsewhere", [](const fs::path &t, const fs::path &v) { fs::create_symlink(v, t); }},
    {"executable_file",
        [](const fs::path &t, const fs::path &) {
            // The permissions are set to owner_all, so the file is readable, writable and
            // executable by its owner only.
            writeFile(t, "#!/bin/sh\n");
            fs::permissions(t, fs::perms::owner_all);
        }},
    {"directory", [](const fs::path &t, const fs::path &) { fs::create_directory(t); }},
    {"fifo", [](const fs::path &t, const fs::path &) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }},
};

class CopyStepTarget : public TransferTest, public ::testing::WithParamInterface<TargetCase> { };

TEST_P(CopyStepTarget, IsLeftAloneAndReportedNotCopied)
{
    storeReceiveDirectory("IN");
    writeFile(home() / "tmp.NOT", "A.DAT;\r\n");
    startSendingTerminal("terminal\r\n", 1);
    const fs::path victim = root() / "victim.txt";
    writeFile(victim, "victim\n");
    const fs::path target = home() / "IN" / "KAM" / "A.DAT";
    // KAM must exist before place can put anything inside it.
    fs::create_directories(target.parent_path());
    GetParam().place(target, victim);
    // The link itself is recorded, not what it points to, so type and permissions are compared on
    // the same object afterwards.
    const fs::file_status before = fs::symlink_status(target);
    const std::string placedBytes = fs::is_regular_file(before) ? readFile(target) : std::string();
    writeFile(home() / "IN" / "ID.HAS", "A.DAT\r\nKAM\r\n");

    TransferForm form;
    // The refused copy (96) makes OK.DAT say "NE\r\n", so the run exits with 1.
    EXPECT_EQ(load(form, QStringLiteral("tmp.NOT 0")), 1);

    const std::string text = log();
    EXPECT_EQ(occurrences(text, resultHeadingText(96)), 1) << text;
    EXPECT_EQ(occurrences(text, resultHeadingText(95)), 0);
    EXPECT_EQ(readFile(home() / "OK.DAT"), "NE\r\n");
    // The victim's bytes are unchanged, so the link was not written through.
    EXPECT_EQ(readFile(victim), "victim\n");
    EXPECT_EQ(fs::symlink_status(target).type(), before.type());
    EXPECT_EQ(fs::symlink_status(target).permissions(), before.permissions());
    if (fs::is_regular_file(before)) {
        EXPECT_EQ(readFile(target), placedBytes);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(IdHas, CopyStepTarget, ::testing::ValuesIn(kTargetCases),
    [](const auto &row) { return std::string(row.param.name); });

// A plain data file at the target is overwritten with the received bytes, and no other entry is
// left in KAM.
TEST_F(TransferTest, CopyStepReplacesADataFileWithoutFollowingAnything)
{
    storeReceiveDirectory("IN");
    writeFile(home() / "tmp.NOT", "A.DAT;\r\n");
    startSendingTerminal("new\r\n", 1);
    fs::create_directories(home() / "IN" / "KAM");
    writeFile(home() / "IN" / "KAM" / "A.DAT", "old\r\n");
    writeFile(home() / "IN" / "ID.HAS", "A.DAT\r\nKAM\r\n");
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("tmp.NOT 0")), 0);
    EXPECT_EQ(readFile(home() / "IN" / "KAM" / "A.DAT"), readFile(home() / "IN" / "A.DAT"));
    // The first bytes are "new", so the received file replaced the old one rather than the
    // reverse.
    EXPECT_EQ(readFile(home() / "IN" / "KAM" / "A.DAT").substr(0, 3), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(home() / "IN" / "KAM"), fs::directory_iterator()), 1);
    EXPECT_EQ(readFile(home() / "OK.DAT"), "OK\r\n");
}

// The 499 A.DAT lines and KAM make 500 lines. The 500th line is the target, so KAM is used,
// IGNORED is never made, and each of the 499 lines reports its own result 95.
TEST_F(TransferTest, CopyStepReadsAtMost500Lines)
{
    storeReceiveDirectory("IN");
    writeFile(home() / "tmp.NOT", "A.DAT;\r\n");
    startSendingTerminal("a\r\n", 1);
    std::string idHas;
    for (int i = 0; i < 499; ++i)
        idHas += "A.DAT\r\n";
    idHas += "KAM\r\nIGNORED\r\n"; // line 501 is never read
    writeFile(home() / "IN" / "ID.HAS", idHas);
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("tmp.NOT 0")), 0);
    EXPECT_TRUE(fs::exists(home() / "IN" / "KAM" / "A.DAT"));
    EXPECT_FALSE(fs::exists(home() / "IN" / "IGNORED"));
    EXPECT_EQ(occurrences(log(), resultHeadingText(95)), 499);
}

} // namespace
} // namespace dalvex::test
