/*
 * Runs receives end to end: a norvisim terminal sends a file and ExecZumo with +R stores it under
 * the PC directory. The fixture writes the terminal's three-record file and starts the sender with
 * its field widths. Each test then calls exec and checks the result code, the result buffer, the
 * stored file and the definition file. Through pcFiles it also checks that nothing else was left
 * behind. Parameter tables cover refusals that must leave no file, line faults the receive must
 * recover from, and failed receives that must keep an older file byte for byte.
 */
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

class ReceiveFromTerminal : public EngineRun {
protected:
    // The terminal's file: three records of fields 5, 10 and 2.
    fs::path terminalFile()
    {
        fs::create_directories(dir() / "t");
        const fs::path p = dir() / "t" / "DATA.TXT";
        // Each record is 17 characters long, which is 5 + 10 + 2, matching the widths passed to
        // the sender.
        writeFile(p, "AAAAABBBBBBBBBBCC\r\nDDDDDEEEEEEEEEEFF\r\nGGGGGHHHHHHHHHHII\r\n");
        return p;
    }
    void startSending(std::vector<std::string> extra = {})
    {
        // Extra terminal arguments go after the field widths, so a case can add faults without
        // repeating the widths.
        std::vector<std::string> args{"--fields", "5,10,2"};
        args.insert(args.end(), extra.begin(), extra.end());
        startSendingTerminal(terminalFile().string(), args);
    }
    std::vector<std::string> pcFiles() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir() / "pc"))
            names.push_back(e.path().filename().string());
        // Sorted, so that comparisons with an expected list do not depend on the order of
        // directory entries.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Returns the last n CRLF-ended lines, or the whole text if it has fewer. For "a\r\nb\r\nc\r\n"
// with n = 2, pos goes 9, 7, 4, 1, and substr(3) gives "b\r\nc\r\n". The loop runs n + 1 times
// because the first search finds the final CRLF.
std::string lastLines(const std::string &text, int n)
{
    std::size_t pos = text.size();
    for (int i = 0; i <= n && pos != std::string::npos && pos > 0; ++i)
        pos = text.rfind("\r\n", pos - 1);
    return pos == std::string::npos ? text : text.substr(pos + 2);
}

TEST_F(ReceiveFromTerminal, RecordsArriveWithSeparatorAndDefinitionFile)
{
    startSending();
    // The separator option is quoted as a single word because it contains quotes; the expected
    // output shows '|' placed between the fields of each record.
    EXPECT_EQ(exec("+p1 +b115200 \"+T'|'\" +R " + quoted(pcDir() / "DATA.TXT")), Er_NOERROR);
    EXPECT_STREQ(result, "DATA.TXT");
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), "AAAAA|BBBBBBBBBB|CC\r\nDDDDD|EEEEEEEEEE|FF\r\nGGGGG|HHHHHHHHHH|II\r\n");
    const std::string fld = readFile(pcDir() / "DATA.FLD");
    EXPECT_EQ(fld.rfind("* created by Orvanta for Windows95/NT DLL Version 1.02\r\n", 0), 0u);
    // The definition file ends with the record count and the field widths, in the order the
    // terminal gave them.
    EXPECT_EQ(lastLines(fld, 2), "records\t3\r\nfields\t5 10 2\r\n");
    EXPECT_EQ(pcFiles(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

TEST_F(ReceiveFromTerminal, OneFieldOneRecordDefinitionFile)
{
    fs::create_directories(dir() / "t");
    writeFile(dir() / "t" / "ONE.DAT", "12345678901234567890\r\n");
    startSendingTerminal((dir() / "t" / "ONE.DAT").string(), {"--fields", "20"});
    EXPECT_EQ(exec("+p1 +R " + quoted(pcDir() / "ONE.DAT")), Er_NOERROR);
    // With one record and one field, the keywords are the singular forms.
    EXPECT_EQ(lastLines(readFile(pcDir() / "ONE.FLD"), 2), "record\t1\r\nfield\t20\r\n");
    EXPECT_EQ(readFile(pcDir() / "ONE.DAT"), "12345678901234567890\r\n");
}

TEST_F(ReceiveFromTerminal, FileWordTakesTheTerminalsName)
{
    startSending();
    // The word "(file)" lets the terminal's announced name be used, and the result buffer reports
    // that name.
    EXPECT_EQ(exec("+p1 +R " + quoted(pcDir() / "(file)")), Er_NOERROR);
    EXPECT_STREQ(result, "DATA.TXT");
    EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), readFile(dir() / "t" / "DATA.TXT"));
}

struct RefusedCase {
    const char *name;
    std::vector<std::string> terminalArgs;
    const char *options; // before the file word
    const char *pcName;
    int code;
};

// Each case pairs terminal arguments and PC options with the code the receive must end with.
const RefusedCase kRefusedCases[] = {
    {"name_check_other_name", {}, "+N", "DATB.TXT", Er_WRONGFILE},
    {"type_mismatch", {}, "", "DATA.PD3", Er_FILENAME},
    {"bad_header_name", {"--name", "BAD*NAME.TXT"}, "", "DATA.TXT", Er_RCVHEADER},
    {"bad_field_count", {"--header-fields", "00005"}, "", "DATA.TXT", Er_RCVHEADER},
    {"block_always_bad", {"--bad-crc", "2"}, "", "DATA.TXT", Er_RCVNAK},
    // An acknowledged block sent again and again counts like a refused one.
    {"block_repeated_endlessly", {"--repeat-block", "2:1000"}, "", "DATA.TXT", Er_RCVNAK},
};

class ReceiveRefused : public ReceiveFromTerminal, public testing::WithParamInterface<RefusedCase> { };

TEST_P(ReceiveRefused, EndsWithItsCodeAndLeavesNoFile)
{
    const RefusedCase &c = GetParam();
    startSending(c.terminalArgs);
    EXPECT_EQ(exec(std::string("+p1 ") + c.options + " +R " + quoted(pcDir() / c.pcName)), c.code);
    // A refused receive must leave neither the output file nor any temporary file in the PC
    // directory.
    EXPECT_TRUE(pcFiles().empty()) << "no output and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveRefused, testing::ValuesIn(kRefusedCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ReceiveFromTerminal, TerminalThatNeverCallsGives51AfterTheTimeOut)
{
    // A terminal waiting to receive never sends the enquiry the PC waits for.
    startReceivingTerminal();
    EXPECT_EQ(exec("+p1 +L1 +R " + quoted(pcDir() / "DATA.TXT")), Er_RCVTIMEOUT);
    EXPECT_TRUE(pcFiles().empty());
    // Even after the timeout, the PC ends the link with exactly one EOT.
    EXPECT_EQ(terminal().count("rx EOT"), 1);
}

TEST_F(ReceiveFromTerminal, NameCheckIgnoresCase)
{
    startSending();
    EXPECT_EQ(exec("+p1 +N +R " + quoted(pcDir() / "data.txt")), Er_NOERROR);
}

struct RecoveredCase {
    const char *name;
    std::vector<std::string> terminalArgs;
};

const RecoveredCase kRecoveredCases[] = {
    {"repeated_block_written_once", {"--repeat-block", "1"}},
    {"bad_crc_resent", {"--bad-crc-once", "2"}},
    {"bad_header_crc_resent", {"--bad-crc-once", "0"}},
    {"foreign_id_block_ignored", {"--foreign-id-block", "2"}},
};

class ReceiveRecovers : public ReceiveFromTerminal, public testing::WithParamInterface<RecoveredCase> { };

TEST_P(ReceiveRecovers, FileStillArrivesByteExact)
{
    startSending(GetParam().terminalArgs);
    EXPECT_EQ(exec("+p1 +R " + quoted(pcDir() / "DATA.TXT")), Er_NOERROR);
    EXPECT_EQ(terminalExit(), 0);
    // Each recovered fault must still yield the terminal's file exactly, with no record doubled or
    // lost.
    EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), readFile(dir() / "t" / "DATA.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveRecovers, testing::ValuesIn(kRecoveredCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ReceiveFromTerminal, AppendAddsRecordsOnSuccess)
{
    writeFile(pcDir() / "DATA.TXT", "old line\r\n");
    startSending();
    EXPECT_EQ(exec("+p1 +A +R " + quoted(pcDir() / "DATA.TXT")), Er_NOERROR);
    // Append keeps the old content in front of the new records.
    EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), "old line\r\n" + readFile(dir() / "t" / "DATA.TXT"));
}

struct KeptCase {
    const char *name;
    const char *options;
};

const KeptCase kKeptCases[] = {{"append", "+A"}, {"replace", ""}};

class FailedReceiveKeepsOldFile : public ReceiveFromTerminal, public testing::WithParamInterface<KeptCase> { };

TEST_P(FailedReceiveKeepsOldFile, ByteIdentical)
{
    writeFile(pcDir() / "DATA.TXT", "old line\r\n");
    writeFile(pcDir() / "DATA.FLD", "fields 8\r\n");
    // Block 3 is always bad, so the receive fails partway through. In both append and replace
    // mode, the old data and definition files must stay unchanged, and no other file may appear.
    startSending({"--bad-crc", "3"});
    EXPECT_EQ(exec(std::string("+p1 ") + GetParam().options + " +R " + quoted(pcDir() / "DATA.TXT")), Er_RCVNAK);
    EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), "old line\r\n");
    EXPECT_EQ(readFile(pcDir() / "DATA.FLD"), "fields 8\r\n");
    EXPECT_EQ(pcFiles(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedReceiveKeepsOldFile, testing::ValuesIn(kKeptCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ReceiveFromTerminal, AnnouncedDataLargerThanFreeSpaceGives72)
{
    SmallFileSystem small(dir() / "small", "16k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    fs::create_directories(dir() / "t");
    std::string content;
    for (int i = 0; i < 400; ++i)
        content += std::string(100, 'x') + "\r\n"; // 40 KB on a 16 KB file system
    writeFile(dir() / "t" / "BIG.TXT", content);
    startSendingTerminal((dir() / "t" / "BIG.TXT").string(), {"--fields", "100"});
    EXPECT_EQ(exec("+p1 +R " + quoted(dir() / "small" / "BIG.TXT")), Er_DISKFULL);
    EXPECT_TRUE(fs::is_empty(dir() / "small"));
}

TEST_F(ReceiveFromTerminal, SilenceAfterTheLinkIsUpGives51AfterThirtySeconds)
{
    // Gated by an environment variable because the PC's wait alone takes 30 seconds.
    if (std::getenv("ZUMO_LONG_TESTS") == nullptr)
        GTEST_SKIP() << "takes 30 s; set ZUMO_LONG_TESTS=1 to run it";
    startSending({"--stop-after", "1", "--timeout", "60"});
    EXPECT_EQ(exec("+p1 +L0 +R " + quoted(pcDir() / "DATA.TXT")), Er_RCVTIMEOUT);
    EXPECT_TRUE(pcFiles().empty());
}

} // namespace
} // namespace zumo::test
