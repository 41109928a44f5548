// The terminal is told a file was delivered only once the PC has it safely
// on its disk, and no terminal holds a receive beyond its limits: the real
// engine against norvisim over a pseudo-terminal.
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

std::string records(int count, std::size_t length)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(length, static_cast<char>('A' + i % 26)) + "\r\n";
    return text;
}

// A disk with room for the records but not for all that completes them (the
// ".FLD", or the old file and the new records merged): the terminal must
// hear of the failure, the old file must stay as it was.
struct FullDiskCase {
    const char *name;
    const char *size;    // of the file system
    std::size_t filler;  // bytes taken before the run
    std::size_t oldFile; // bytes of an existing DATA.TXT (0: none)
    int records;         // of 250 characters
};

const FullDiskCase kFullDiskCases[] = {
    {"definition_file_does_not_fit", "64k", 60 * 1024, 0, 15},
    {"eight_kilobyte_disk", "8k", 0, 0, 28},
    {"append_merge_does_not_fit", "64k", 32 * 1024, 20 * 1024, 10},
};

class FullDisk : public EngineRun, public testing::WithParamInterface<FullDiskCase> { };

TEST_P(FullDisk, TerminalSeesTheFailureAndTheOldFileStays)
{
    const FullDiskCase &c = GetParam();
    const fs::path disk = dir() / "disk";
    SmallFileSystem small(disk, c.size);
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    if (c.filler > 0)
        writeFile(disk / "FILLER", std::string(c.filler, 'f'));
    const std::string old = std::string(c.oldFile > 2 ? c.oldFile - 2 : 0, 'o') + "\r\n";
    if (c.oldFile > 0)
        writeFile(disk / "DATA.TXT", old);
    fs::create_directories(dir() / "t");
    writeFile(dir() / "t" / "DATA.TXT", records(c.records, 250));
    startSendingTerminal((dir() / "t" / "DATA.TXT").string(), {"--fields", "250"});

    const std::string append = c.oldFile > 0 ? "+A " : "";
    EXPECT_EQ(exec("+p1 +L10 " + append + "+R " + quoted(disk / "DATA.TXT")), Er_DISKFULL);
    EXPECT_EQ(terminalExit(), 1);
    EXPECT_NE(terminal().output().find("done failed"), std::string::npos) << terminal().output();
    EXPECT_EQ(terminal().output().find("done ok"), std::string::npos) << terminal().output();
    if (c.oldFile > 0)
        EXPECT_EQ(readFile(disk / "DATA.TXT"), old);
    else
        EXPECT_FALSE(fs::exists(disk / "DATA.TXT"));
    EXPECT_FALSE(fs::exists(disk / "DATA.FLD"));
    EXPECT_TRUE(temporaryFiles(disk).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk, testing::ValuesIn(kFullDiskCases), [](const auto &row) { return std::string(row.param.name); });

// Terminals that would hold the PC for ever: repeating a reply already
// given, or going on after the PC's EOT. Each ends with 53 within the run's
// time-out and a margin for a loaded machine, and leaves no file.
struct EndlessCase {
    const char *name;
    std::vector<std::string> terminalArgs;
};

const EndlessCase kEndlessCases[] = {
    {"header_again_and_again", {"--repeat-block", "0:50"}},
    {"enquiry_after_the_last_record", {"--enq-at-end", "50"}},
    {"header_again_then_ignores_the_eot", {"--repeat-block", "0:50", "--ignore-pc-eot", "--timeout", "3"}},
    {"record_again_then_ignores_the_eot", {"--repeat-block", "1:50", "--ignore-pc-eot", "--timeout", "3"}},
    {"enquiry_at_the_end_then_ignores_the_eot", {"--enq-at-end", "50", "--ignore-pc-eot", "--timeout", "3"}},
};

class EndlessTerminal : public EngineRun, public testing::WithParamInterface<EndlessCase> { };

TEST_P(EndlessTerminal, ReceiveEndsWithinTheTimeOut)
{
    constexpr unsigned kTimeout = 5;
    fs::create_directories(dir() / "t");
    writeFile(dir() / "t" / "DATA.TXT", records(3, 10));
    std::vector<std::string> args{"--fields", "10"};
    args.insert(args.end(), GetParam().terminalArgs.begin(), GetParam().terminalArgs.end());
    startSendingTerminal((dir() / "t" / "DATA.TXT").string(), args);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exec("+p1 +L" + std::to_string(kTimeout) + " +R " + quoted(pcDir() / "DATA.TXT")), Er_RCVNAK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kTimeout + 3));
    EXPECT_EQ(terminalExit(), 1);
    EXPECT_EQ(terminal().output().find("done ok"), std::string::npos) << terminal().output();
    EXPECT_TRUE(fs::is_empty(pcDir()));
}

INSTANTIATE_TEST_SUITE_P(Cases, EndlessTerminal, testing::ValuesIn(kEndlessCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
