// Several terminals at once: one engine runs one transfer at a time in a
// process, so a station with several ports runs one process per port.
#include "norvisim_process.h"
#include "result.h"
#include "zumow32d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace zumo::test {
namespace {

using namespace zumo::core;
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
        : work(root / name)
        , pc(root / name / "pc")
        , terminalDir(root / name / "terminal")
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
        return pcSends ? p + "+F6 \"" + (pc / "DATA.TXT").string() + "\""
                       : p + "+R \"" + (pc / "DATA.TXT").string() + "\"";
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
std::unique_ptr<ChildProcess> startZumow(const Port &port, bool pcSends)
{
    ChildEnvironment env = ChildEnvironment::inherited();
    for (char **e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ZUMO_COM", 0) == 0)
            env.unset(std::string(*e, std::strcspn(*e, "=")));
    env.set("ZUMO_COM1", port.sim->linkPath().string());
    std::vector<std::string> args{ZUMOW_PATH, "+p1", "+b115200"};
    if (pcSends)
        args.insert(args.end(), {"+F6", (port.pc / "DATA.TXT").string(), "-R"});
    else
        args.insert(args.end(), {"+R", (port.pc / "DATA.TXT").string()});
    return std::make_unique<ChildProcess>(ChildSetup{.argv = std::move(args),
        .environment = std::move(env),
        .out = ChildStream::Discard,
        .err = ChildStream::Discard});
}

// What is left of the time until `deadline`.
std::chrono::milliseconds until(std::chrono::steady_clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

TEST_P(TwoPorts, TwoProcessesOnTwoPortsBothSucceed)
{
    const DirectionCase &c = GetParam();
    Port one(tmp.path(), "one", c.pcSends);
    Port two(tmp.path(), "two", c.pcSends);

    const auto a = startZumow(one, c.pcSends);
    const auto b = startZumow(two, c.pcSends);
    ASSERT_TRUE(a->started()) << a->startError();
    ASSERT_TRUE(b->started()) << b->startError();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    EXPECT_EQ(a->wait(until(deadline)), 0);
    EXPECT_EQ(b->wait(until(deadline)), 0);
    EXPECT_EQ(readFile(one.delivered(c.pcSends)), records());
    EXPECT_EQ(readFile(two.delivered(c.pcSends)), records());
}

INSTANTIATE_TEST_SUITE_P(
    Directions, TwoPorts, testing::ValuesIn(kDirections), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
