// What a run that is stopped from outside leaves behind: zumow ended by
// SIGTERM or SIGHUP, temporaries of runs that were killed, and the program
// itself as the receiving directory's neighbour.
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()> &condition, std::chrono::seconds most)
{
    const auto deadline = Clock::now() + most;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class KilledRun : public EngineRun {
protected:
    fs::path terminalFile()
    {
        fs::create_directories(dir() / "t");
        writeFile(dir() / "t" / "DATA.TXT", "AAAAABBBBB\r\nCCCCCDDDDD\r\nEEEEEFFFFF\r\n");
        return dir() / "t" / "DATA.TXT";
    }
};

class SignalDuringReceive : public KilledRun, public testing::WithParamInterface<int> { };

TEST_P(SignalDuringReceive, AbortsCleansUpAndFreesThePort)
{
    // The terminal sends one record and then falls silent; it stays on the
    // line afterwards, as a terminal does.
    startSendingTerminal(
        terminalFile().string(), {"--fields", "10", "--stop-after", "1", "--timeout", "60", "--transfers", "0"});
    ChildProcess zumow({.argv = {ZUMOW_PATH, "+p1", "+b115200", "+L30", "+R", (pcDir() / "DATA.TXT").string()},
        .out = ChildStream::Inherit,
        .err = ChildStream::Inherit});
    ASSERT_TRUE(zumow.started()) << zumow.startError();
    const fs::path pc = pcDir();
    ASSERT_TRUE(waitFor(
        [&] {
            const auto temps = temporaryFiles(pc);
            std::error_code ec;
            return !temps.empty() && fs::file_size(pc / temps.front(), ec) > 0 && !ec;
        },
        std::chrono::seconds(10)))
        << "the first record never reached the temporary file";

    zumow.signal(GetParam());
    EXPECT_EQ(zumow.wait(std::chrono::seconds(10)), Er_ABORT);
    EXPECT_TRUE(temporaryFiles(pc).empty());
    EXPECT_FALSE(fs::exists(pc / "DATA.TXT"));
    EXPECT_TRUE(waitFor([&] { return terminal().count("rx EOT") > 0; }, std::chrono::seconds(5)))
        << "the terminal was not told EOT";

    // Free for the next run: not locked, and no exclusive flag (which would
    // refuse every open but root's while the terminal holds its end).
    const int fd = ::open(terminal().linkPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int exclusive = -1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringReceive, testing::Values(SIGTERM, SIGHUP),
    [](const auto &row) { return std::string(row.param == SIGTERM ? "SIGTERM" : "SIGHUP"); });

volatile std::sig_atomic_t g_caught = 0;
extern "C" void callersHandler(int sig) { g_caught = sig; }

TEST_F(KilledRun, CallersSignalHandlersAreBackAfterTheRun)
{
    struct sigaction mine { };
    mine.sa_handler = callersHandler;
    sigemptyset(&mine.sa_mask);
    struct sigaction old[2]{};
    const int signals[] = {SIGTERM, SIGHUP};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(::sigaction(signals[i], &mine, &old[i]), 0);

    startReceivingTerminal({"--silent"});
    EXPECT_EQ(exec("+p1 +L1 +R " + quoted(pcDir() / "DATA.TXT")), Er_RCVTIMEOUT);

    for (int i = 0; i < 2; ++i) {
        struct sigaction now { };
        ASSERT_EQ(::sigaction(signals[i], &old[i], &now), 0);
        EXPECT_EQ(now.sa_handler, &callersHandler) << "signal " << signals[i];
    }
}

TEST_F(KilledRun, NextReceiveRemovesOnlyTheTemporariesOfDeadRuns)
{
    const fs::path pc = pcDir();
    writeFile(pc / ".zumo-dead01", "AAAAABBBBB\r\n");     // a killed run's records
    writeFile(pc / ".zumo-dead02.old", "old target\r\n"); // its backup link
    writeFile(pc / ".zumo-live01", "CCCCCDDDDD\r\n");     // a run still going
    const int live = ::open((pc / ".zumo-live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    startSendingTerminal(terminalFile().string(), {"--fields", "10"});
    EXPECT_EQ(exec("+p1 +b115200 +R " + quoted(pc / "DATA.TXT")), Er_NOERROR);
    ::close(live);
    EXPECT_EQ(temporaryFiles(pc), std::vector<std::string>{".zumo-live01"});
    EXPECT_EQ(readFile(pc / "DATA.TXT"), readFile(dir() / "t" / "DATA.TXT"));
}

TEST_F(KilledRun, ProgramReceivingIntoItsOwnDirectoryIsNotReplaced)
{
    // A copy of zumow with its engine, receiving into its own directory: the
    // terminal announces the program's name in capitals.
    const fs::path prog = dir() / "prog";
    fs::create_directories(prog);
    fs::copy_file(ZUMOW_PATH, prog / "zumow");
    fs::copy_file(fs::path(ZUMOW_PATH).parent_path() / "libZumow32d.so.1", prog / "libZumow32d.so.1");
    const std::string program = readFile(prog / "zumow");

    startSendingTerminal(terminalFile().string(), {"--fields", "10", "--name", "ZUMOW"});
    ChildProcess zumow({.argv = {(prog / "zumow").string(), "+p1", "+b115200", "+R", (prog / "(file)").string()},
        .out = ChildStream::Inherit,
        .err = ChildStream::Inherit});
    ASSERT_TRUE(zumow.started()) << zumow.startError();
    EXPECT_EQ(zumow.wait(std::chrono::seconds(20)), Er_WRONGFILE);
    EXPECT_EQ(readFile(prog / "zumow"), program);
    EXPECT_TRUE(temporaryFiles(prog).empty());
}

} // namespace
} // namespace zumo::test
