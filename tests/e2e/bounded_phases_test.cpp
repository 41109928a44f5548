// No stream of bytes from the line keeps a run waiting longer than its
// time-out allows: a line that chatters (DLE and a letter now and then) or
// floods before the link is up ends with the time-out code, in either
// direction, within the time-out and a margin for a loaded machine.
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

struct NoisyLine {
    const char *name;
    const char *chatterMs; // "0": a flood
    bool pcSends;
    unsigned timeoutSeconds;
    int code;
};

const NoisyLine kNoisyLines[] = {
    {"send_chatter", "300", true, 2, Er_SNDTIMEOUT},
    {"send_flood", "0", true, 5, Er_SNDTIMEOUT},
    {"receive_chatter", "300", false, 2, Er_RCVTIMEOUT},
    {"receive_flood", "0", false, 5, Er_RCVTIMEOUT},
};

class NoisyLineBeforeTheLink : public EngineRun, public testing::WithParamInterface<NoisyLine> { };

TEST_P(NoisyLineBeforeTheLink, EndsWithinTheTimeOut)
{
    const NoisyLine &c = GetParam();
    writeFile(dir() / "DATA.TXT", "AAAAABBBBB\r\n");
    startTerminal({"--chatter", c.chatterMs});
    const std::string options = "+p1 +b115200 +L" + std::to_string(c.timeoutSeconds) +
        (c.pcSends ? " +F10 " + quoted(dir() / "DATA.TXT") + " -R" : " +R " + quoted(dir() / "IN.TXT"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(exec(options), c.code);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(c.timeoutSeconds + 3));
    EXPECT_TRUE(terminal().waitForOutput("chatter ended eot", std::chrono::seconds(5)))
        << "the terminal was not told EOT: " << terminal().output();
    EXPECT_FALSE(fs::exists(dir() / "IN.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoisyLineBeforeTheLink, testing::ValuesIn(kNoisyLines),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
