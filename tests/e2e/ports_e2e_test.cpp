// Several terminals at once: one engine runs one transfer at a time in a
// process, so a station with several ports runs one process per port.
#include "norvisim_process.h"
#include "result.h"
#include "zumow32d.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace zumo::test {
namespace {

using namespace zumo::engine;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRecords = 40;

std::string records()
{
    std::string content;
    for (int i = 0; i < kRecords; ++i)
        content += "R" + std::to_string(10000 + i) + "\r\n";
    return content;
}

// One port: a terminal on its own pty link, sending or receiving, that
// answers each block after 20 ms so the transfers overlap.
struct Port {
    Port(const fs::path &root, const std::string &name, bool pcSends)
        : work(root / name), pc(root / name / "pc"), terminalDir(root / name / "terminal")
    {
        fs::create_directories(pc);
        fs::create_directories(terminalDir);
        std::vector<std::string> args{"--reply-delay", "20"};
        if (pcSends) {
            writeFile(pc / "DATA.TXT", records());
            args.insert(args.end(), {"--receive", terminalDir.string()});
        } else {
            writeFile(terminalDir / "DATA.TXT", records());
            args.insert(args.end(), {"--send", (terminalDir / "DATA.TXT").string(), "--fields", "6"});
        }
        sim = std::make_unique<NorvisimProcess>(args, work);
    }
    // Where the transfer puts the file, and the option string for the engine.
    fs::path delivered(bool pcSends) const { return pcSends ? terminalDir / "DATA.TXT" : pc / "DATA.TXT"; }
    std::string options(unsigned port, bool pcSends) const
    {
        const std::string p = "+p" + std::to_string(port) + " +b115200 ";
        return pcSends ? p + "+F6 \"" + (pc / "DATA.TXT").string() + "\"" : p + "+R \"" + (pc / "DATA.TXT").string() + "\"";
    }

    fs::path work, pc, terminalDir;
    std::unique_ptr<NorvisimProcess> sim;
};

// Waits until the terminal's trace shows a data block, so the run on the
// first port is under way; false if it never does.
bool underWay(const NorvisimProcess &sim)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (sim.count("rx DATA") + sim.count("tx DATA") > 0)
            return true;
        ::poll(nullptr, 0, 10);
    }
    return false;
}

struct DirectionCase {
    const char *name;
    bool pcSends;
    int busy; // the answer to a second call while this direction runs
};

const DirectionCase kDirections[] = {{"PcSends", true, Er_SENDING}, {"PcReceives", false, Er_RECEIVING}};

class TwoPorts : public testing::TestWithParam<DirectionCase> {
protected:
    TempDir tmp;
};

TEST_P(TwoPorts, OneProcessRefusesTheSecondPortWhileTheFirstRuns)
{
    const DirectionCase &c = GetParam();
    Port first(tmp.path(), "one", c.pcSends);
    Port second(tmp.path(), "two", c.pcSends);
    ScopedEnv com1("ZUMO_COM1", first.sim->linkPath().string());
    ScopedEnv com2("ZUMO_COM2", second.sim->linkPath().string());

    std::atomic<int> secondAnswer{-1};
    std::atomic<bool> sawRun{false};
    std::thread caller([&] {
        sawRun = underWay(*first.sim);
        char buffer[100] = "untouched";
        secondAnswer = ExecZumo(nullptr, second.options(2, c.pcSends).c_str(), buffer);
    });
    char buffer[100] = {};
    const int firstResult = ExecZumo(nullptr, first.options(1, c.pcSends).c_str(), buffer);
    caller.join();

    ASSERT_TRUE(sawRun.load());
    EXPECT_EQ(firstResult, Er_NOERROR);
    EXPECT_EQ(secondAnswer.load(), c.busy);
    EXPECT_EQ(readFile(first.delivered(c.pcSends)), records());
    // Nothing went over the second port: its terminal never heard the PC.
    EXPECT_EQ(second.sim->count("rx "), 0);
    EXPECT_FALSE(fs::exists(second.delivered(c.pcSends)));
}

// zumow with one port of its own, as a station runs it per cradle.
pid_t spawnZumow(const Port &port, bool pcSends)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ZUMO_COM", 0) != 0)
            env.emplace_back(*e);
    env.push_back("ZUMO_COM1=" + port.sim->linkPath().string());
    std::vector<std::string> args{ZUMOW_PATH, "+p1", "+b115200"};
    if (pcSends)
        args.insert(args.end(), {"+F6", (port.pc / "DATA.TXT").string(), "-R"});
    else
        args.insert(args.end(), {"+R", (port.pc / "DATA.TXT").string()});
    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit status of `pid`, or -1 after killing it when it has not ended by
// `deadline`.
int exitOf(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        ::poll(nullptr, 0, 20);
    }
}

TEST_P(TwoPorts, TwoProcessesOnTwoPortsBothSucceed)
{
    const DirectionCase &c = GetParam();
    Port one(tmp.path(), "one", c.pcSends);
    Port two(tmp.path(), "two", c.pcSends);

    const pid_t a = spawnZumow(one, c.pcSends);
    const pid_t b = spawnZumow(two, c.pcSends);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    EXPECT_EQ(exitOf(a, deadline), 0);
    EXPECT_EQ(exitOf(b, deadline), 0);
    EXPECT_EQ(readFile(one.delivered(c.pcSends)), records());
    EXPECT_EQ(readFile(two.delivered(c.pcSends)), records());
}

INSTANTIATE_TEST_SUITE_P(Directions, TwoPorts, testing::ValuesIn(kDirections),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
