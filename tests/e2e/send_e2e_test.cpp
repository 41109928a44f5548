/*
 * Drives the transfer engine end to end against a simulated receiving terminal. Each test writes a
 * file into dir(), starts the terminal with startReceivingTerminal, and sends through exec,
 * ExecZumo or the zumow program. It then checks the returned code, the result buffer, the
 * terminal's trace and what arrived in terminalDir(). terminalExit is called after the send, so
 * the terminal has finished before its directory or trace is read. Failure tables run as
 * parameterized suites, one instance per row, and two tests call the engine from a second thread
 * while a run is under way.
 */
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

class SendToTerminal : public EngineRun { };

TEST_F(SendToTerminal, ZumowDeliversADataFileByteExact)
{
    // Each record is five letters and three digits before CRLF, the same 5,3 split that the +F5,3
    // option names.
    writeFile(dir() / "DATA.TXT", "ABCDE123\r\nFGHIJ456\r\nKLMNO789\r\n");
    startReceivingTerminal();
    // The file is named relative to workDir. Standard error goes to the test's own output, so a
    // failure shows zumow's diagnostics. The child gets at most 30 seconds.
    const ChildResult zumow = runChild({.argv = {ZUMOW_PATH, "+p1", "+b115200", "+F5,3", "DATA.TXT", "-R"},
                                           .workDir = dir(),
                                           .err = ChildStream::Inherit},
        std::chrono::seconds(30));
    EXPECT_EQ(zumow.exitCode, 0);
    // On success zumow prints the sent name and a newline on standard output.
    EXPECT_EQ(zumow.output, "DATA.TXT\n");
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(terminalDir() / "DATA.TXT"), readFile(dir() / "DATA.TXT"));
}

TEST_F(SendToTerminal, ProgramFileArrivesByteExactWithItsRecordLength)
{
    std::string content;
    // Three records of 128 equal characters plus CRLF make 130 bytes each and 390 in all; unlike
    // the other send tests, no +F option is given.
    for (char c : std::string("PQR"))
        content += std::string(128, c) + "\r\n";
    writeFile(dir() / "prog.pd3", content);
    startReceivingTerminal();
    EXPECT_EQ(exec("+p1 +b115200 " + quoted(dir() / "prog.pd3") + " -R"), Er_NOERROR);
    // The path was given in lower case, yet the reported name is upper case.
    EXPECT_STREQ(result, "PROG.PD3");
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(terminalDir() / "PROG.PD3"), content);
    // The header line the terminal logged carries the same upper-case name.
    EXPECT_NE(terminal().count("rx HEADER 0000 PROG.PD3 3 -"), 0);
}

TEST_F(SendToTerminal, FieldLengthsComeFromTheDefinitionFile)
{
    writeFile(dir() / "ITEMS.DAT", "0001Apple\r\n0002Pear \r\n");
    // The definition file holds a comment line, the data file's name and field widths 4 and 5,
    // matching "0001" and "Apple". The call below passes no +F, so only this file can supply the
    // widths.
    writeFile(dir() / "ITEMS.FLD", "* items\r\nfile\tITEMS.DAT\r\nfields\t4 5\r\n");
    startReceivingTerminal();
    EXPECT_EQ(exec("+p1 " + quoted(dir() / "ITEMS.DAT")), Er_NOERROR);
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(terminalDir() / "ITEMS.DAT"), readFile(dir() / "ITEMS.DAT"));
}

// One failing send: the terminal's misbehaviour, extra engine options, the code exec must return,
// and how often a trace prefix must appear.
struct FailCase {
    const char *name;
    std::vector<std::string> terminalArgs;
    const char *extraOptions;
    int code;
    const char *tracePrefix; // counted in the terminal's trace
    int traceCount;
};

// Worked counts: a terminal that refuses block 0 sees the header ten times before Er_SNDNAK, and a
// silent terminal sees two ENQs with +L1 but four with +L2.
const FailCase kFailCases[] = {
    {"header_refused_ten_times", {"--nak-block", "0"}, "", Er_SNDNAK, "rx HEADER", 10},
    {"terminal_ends_with_eot", {"--eot-at", "1"}, "", Er_EOT, "rx EOT", 1},
    {"silent_terminal", {"--silent"}, "+L1", Er_SNDTIMEOUT, "rx ENQ", 2},
    {"silent_terminal_longer_time_out", {"--silent"}, "+L2", Er_SNDTIMEOUT, "rx ENQ", 4},
};

class SendFailure : public EngineRun, public testing::WithParamInterface<FailCase> { };

TEST_P(SendFailure, EndsWithItsCodeAfterTellingTheTerminal)
{
    const FailCase &c = GetParam();
    writeFile(dir() / "DATA.TXT", "ABCDE\r\nFGHIJ\r\n");
    startReceivingTerminal(c.terminalArgs);
    // With empty extraOptions the option string holds two blanks in a row.
    EXPECT_EQ(exec(std::string("+p1 +F5 ") + c.extraOptions + " " + quoted(dir() / "DATA.TXT")), c.code);
    // Its exit code is not checked, since the terminal may itself have been told to fail.
    terminalExit();
    EXPECT_EQ(terminal().count(c.tracePrefix), c.traceCount);
    EXPECT_NE(terminal().count("rx EOT"), 0) << "the PC always ends the link with EOT";
    // A failed send leaves no partial file at the terminal.
    EXPECT_FALSE(fs::exists(terminalDir() / "DATA.TXT"));
}

// Each instance is named by its row's name, so the names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendFailure, testing::ValuesIn(kFailCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(SendToTerminal, WaitReplyThenSilenceGives52AfterSixtySeconds)
{
    if (std::getenv("ZUMO_LONG_TESTS") == nullptr)
        GTEST_SKIP() << "takes 60 s; set ZUMO_LONG_TESTS=1 to run it";
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    // The terminal's own 90-second timeout outlasts the engine's 60-second wait, so the engine
    // gives up first.
    startReceivingTerminal({"--wait-at", "1", "--timeout", "90"});
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_SNDTIMEOUT);
    // Exactly one ENQ: the engine asks once and then waits out the full time.
    EXPECT_EQ(terminal().count("rx ENQ"), 1);
}

TEST_F(SendToTerminal, SecondCallDuringARunIsRefusedAndTheRunCompletes)
{
    std::string content;
    for (int i = 0; i < 20; ++i)
        content += "ABCDE\r\n";
    writeFile(dir() / "DATA.TXT", content);
    // The 20 ms reply delay keeps a 20-record run going long enough for the second call to meet
    // it.
    startReceivingTerminal({"--reply-delay", "20"});
    // Stays -1 if the second call never happened.
    std::atomic<int> second{-1};
    std::atomic<bool> busy{false};
    std::thread caller([&] {
        // The terminal has the header: the run is under way, 20 records to go.
        busy = terminal().waitForTrace("rx HEADER", std::chrono::seconds(10));
        if (!busy)
            return;
        // A buffer of its own, so the refused call cannot write into the first run's result.
        char other[100] = "mine";
        second = ExecZumo(nullptr, "+p2 +F5 X.TXT", other);
    });
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    // Joined before the atomics are read, so the caller's last store is seen.
    caller.join();
    EXPECT_TRUE(busy.load()) << "the terminal never saw the header";
    // Er_SENDING answers a call made while a run is busy; the first run still delivers all 20
    // records.
    EXPECT_EQ(second.load(), Er_SENDING);
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(terminalDir() / "DATA.TXT"), content);
}

TEST_F(SendToTerminal, AbortDuringARunAnswersSendingAndEndsWith90AfterEot)
{
    std::string content;
    for (int i = 0; i < 50; ++i)
        content += "ABCDE\r\n";
    writeFile(dir() / "DATA.TXT", content);
    startReceivingTerminal({"--reply-delay", "20"});
    std::atomic<int> answer{-1};
    std::atomic<bool> busy{false};
    std::thread caller([&] {
        // The first record has arrived: 49 more keep the run busy.
        busy = terminal().waitForTrace("rx DATA", std::chrono::seconds(10));
        // AbortZumo during a run answers Er_SENDING, while the run itself then ends with Er_ABORT.
        if (busy)
            answer = AbortZumo();
    });
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_ABORT);
    caller.join();
    EXPECT_TRUE(busy.load()) << "the terminal never saw a record";
    EXPECT_EQ(answer.load(), Er_SENDING);
    terminalExit();
    EXPECT_NE(terminal().count("rx EOT"), 0);
    // The aborted file is not kept at the terminal.
    EXPECT_FALSE(fs::exists(terminalDir() / "DATA.TXT"));
}

TEST_F(SendToTerminal, PortHeldElsewhereGives75AndFreesAgain)
{
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    startReceivingTerminal();
    // Opening the terminal's link and holding an exclusive flock on it makes the engine's port
    // open fail.
    const int fd = ::open(terminal().linkPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_COMOPEN);
    // This failure writes nothing into the result buffer.
    EXPECT_STREQ(result, "untouched");
    ::close(fd);
    // Once the descriptor is closed the lock is gone, and the same call succeeds, so the failed
    // run kept nothing open.
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    EXPECT_EQ(terminalExit(), 0);
}

struct AdapterCase {
    const char *name;
    const char *library;
    int code;
};

// Both a library without the expected entry and one that does not exist give Er_IRDLL.
const AdapterCase kAdapterCases[] = {
    {"ready", ZUMO_IR_READY, Er_NOERROR},
    {"speed_not_supported", ZUMO_IR_SPEED, Er_IRSPEED},
    {"init_fails", ZUMO_IR_FAILS, Er_IRINIT},
    {"no_entry", ZUMO_IR_NO_ENTRY, Er_IRDLL},
    {"missing_library", "libzumo-no-such-adapter.so", Er_IRDLL},
};

class InfraredAdapter : public EngineRun, public testing::WithParamInterface<AdapterCase> { };

TEST_P(InfraredAdapter, InitAnswerDecidesAndThePortIsFreeAfterwards)
{
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    startReceivingTerminal();
    const std::string file = quoted(dir() / "DATA.TXT");
    // The library name is passed in quotes after +I.
    EXPECT_EQ(exec("+p1 +F5 +I\"" + std::string(GetParam().library) + "\" " + file), GetParam().code);
    if (GetParam().code != Er_NOERROR) {
        // A refused adapter puts nothing on the line, and the plain run that follows shows the
        // port was released.
        EXPECT_EQ(terminal().count("rx"), 0) << "nothing goes on the line";
        EXPECT_EQ(exec("+p1 +F5 " + file), Er_NOERROR);
    }
    EXPECT_EQ(terminalExit(), 0);
    // Either way, exactly one successful run delivered the file.
    EXPECT_EQ(readFile(terminalDir() / "DATA.TXT"), "ABCDE\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InfraredAdapter, testing::ValuesIn(kAdapterCases),
    [](const auto &row) { return std::string(row.param.name); });

struct OptionFailure {
    const char *name;
    std::string options;
    int code;
};

// "+p1 " is 4 characters and the 1013 A's bring it to 1017, one over the 1016 limit. A
// nine-character base name gives Er_FILENAME.
const OptionFailure kOptionFailures[] = {
    {"empty", "", Er_OPTION},
    {"longer_than_1016", "+p1 " + std::string(1013, 'A'), Er_OPTION},
    {"unknown_option", "+Z DATA.TXT", Er_OPTION},
    {"bad_sign", "+1 DATA.TXT", Er_GENERAL},
    {"nine_char_name", "ABCDEFGHI.TXT", Er_FILENAME},
    {"missing_file", "+F5 NOSUCH.TXT", Er_NOFILE},
    {"port_zero", "+p0 +R X.TXT", Er_COMOPEN},
};

class OptionsBeforePort : public EngineRun, public testing::WithParamInterface<OptionFailure> { };

TEST_P(OptionsBeforePort, FailWithoutTouchingTheResultBuffer)
{
    // No terminal is started, so every row must fail before any transfer.
    EXPECT_EQ(exec(GetParam().options), GetParam().code);
    EXPECT_STREQ(result, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsBeforePort, testing::ValuesIn(kOptionFailures),
    [](const auto &row) { return std::string(row.param.name); });

TEST(EngineEntries, VersionIsOnePointZeroTwo)
{
    // Seven x's and a NUL: "1.02" with its NUL overwrites the first five bytes, and the returned
    // pointer must be the buffer itself.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetZumoDllVersion(buffer), buffer);
    EXPECT_STREQ(buffer, "1.02");
}

TEST_F(SendToTerminal, AbortWhileIdleIsForgottenByTheNextRun)
{
    // An abort with no run busy answers 0 and must not cancel the run that follows.
    EXPECT_EQ(AbortZumo(), 0);
    writeFile(dir() / "DATA.TXT", "ABCDE\r\n");
    startReceivingTerminal();
    EXPECT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    EXPECT_EQ(terminalExit(), 0);
}

} // namespace
} // namespace zumo::test
