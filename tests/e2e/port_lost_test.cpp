// A port that goes away during a run: the far end of the pseudo-terminal
// closes mid-transfer, which hangs up the PC's end as a pulled USB adapter
// does. The run must end at once with 56, not wait out its time-outs, and
// clean up as any failed run does.
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Well above what the run needs to notice, well below its shortest time-out.
constexpr auto kNoticeWithin = std::chrono::milliseconds(1000);

struct LostCase {
    const char *name;
    bool pcSends;
    const char *busyTrace; // the terminal's trace line that shows the run under way
};

void PrintTo(const LostCase &c, std::ostream *os) { *os << c.name; }

class PortLost : public EngineRun, public testing::WithParamInterface<LostCase> {
protected:
    static std::string records(int count)
    {
        std::string content;
        for (int i = 0; i < count; ++i)
            content += "ABCDEFGHIJKLMNOPQRST\r\n";
        return content;
    }
};

TEST_P(PortLost, EndsAtOnceWith56AndCleansUp)
{
    const LostCase &c = GetParam();
    // Slow replies keep 200 records busy for many seconds.
    const std::string content = records(200);
    const std::string old = "OLD CONTENT\r\n";
    std::string options;
    if (c.pcSends) {
        writeFile(dir() / "DATA.TXT", content);
        startReceivingTerminal({"--reply-delay", "20"});
        options = "+p1 +F20 " + quoted(dir() / "DATA.TXT");
    } else {
        fs::create_directories(dir() / "t");
        writeFile(dir() / "t" / "DATA.TXT", content);
        writeFile(pcDir() / "DATA.TXT", old);
        startSendingTerminal((dir() / "t" / "DATA.TXT").string(), {"--fields", "20", "--reply-delay", "20"});
        options = "+p1 +R " + quoted(pcDir() / "DATA.TXT");
    }

    std::atomic<bool> busy{false};
    Clock::time_point pulled{};
    std::thread puller([&] {
        busy = terminal().waitForTrace(c.busyTrace, std::chrono::seconds(10));
        pulled = Clock::now();
        terminal().hangUp();
    });
    const int code = exec(options);
    const Clock::time_point ended = Clock::now();
    puller.join();

    ASSERT_TRUE(busy.load()) << "the run never got under way";
    EXPECT_EQ(code, Er_PORTLOST);
    EXPECT_LT(ended - pulled, kNoticeWithin);
    if (!c.pcSends) {
        EXPECT_EQ(readFile(pcDir() / "DATA.TXT"), old);
        EXPECT_TRUE(temporaryFiles(pcDir()).empty());
    }
    ZumoRunReport report{};
    ASSERT_EQ(GetZumoRunReport(&report, sizeof report), 0);
    EXPECT_EQ(report.result, Er_PORTLOST);
    EXPECT_EQ(report.timeouts, 0u) << "a lost port is no time-out";
}

INSTANTIATE_TEST_SUITE_P(, PortLost,
    testing::Values(LostCase{"while_sending", true, "rx DATA"}, LostCase{"while_receiving", false, "tx DATA"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
