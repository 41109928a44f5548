// A receive ends within its limits whatever the terminal sends: repeats of
// a reply already given are counted, the wait after the PC's EOT is fixed,
// and the whole exchange ends within the limit its header allows.
#include "terminal_script.h"

#include "received_checks.h"
#include "result.h"

#include <chrono>

namespace zumo::test {
namespace {

using namespace std::chrono_literals;
using protocol::ACK;
using protocol::ENQ;
using protocol::EOT;
using protocol::NAK;

const Bytes kHeader = header("DATA.TXT    ",
    "00001"
    "01"
    "003");
const Bytes kRecord = dataBlock(1, bytesOf("one"));

struct RepeatCase {
    const char *name;
    std::vector<Bytes> replies; // after the ACK of the call, one per PC write
    Bytes codes;
};

std::vector<Bytes> withRepeats(std::vector<Bytes> head, const Bytes &repeat, int times, const Bytes &tail)
{
    head.insert(head.end(), static_cast<std::size_t>(times), repeat);
    head.push_back(tail);
    return head;
}

// ACK of the call and of the first block, nine ACKs again, then EOT at the
// tenth repeat; the terminal's EOT is acknowledged.
Bytes tenRepeatsCodes(int acceptedBlocks)
{
    Bytes codes(static_cast<std::size_t>(1 + acceptedBlocks + 9), ACK);
    codes.push_back(EOT);
    codes.push_back(ACK);
    return codes;
}

class RepeatLimitTest : public ReceiveTest, public ::testing::WithParamInterface<RepeatCase> { };

TEST_P(RepeatLimitTest, TenthRepeatEndsWith53AndNoFile)
{
    const RepeatCase &c = GetParam();
    first = control(ENQ, kOtherId);
    replies = c.replies;

    EXPECT_EQ(run(), core::Er_RCVNAK);
    EXPECT_EQ(replyCodes(), c.codes);
    EXPECT_TRUE(listing().empty());
}

INSTANTIATE_TEST_SUITE_P(Receive, RepeatLimitTest,
    ::testing::Values(
        RepeatCase{"HeaderBeforeTheFirstRecord", withRepeats({kHeader}, kHeader, 10, control(EOT)), tenRepeatsCodes(1)},
        RepeatCase{"EnquiryAfterTheLastRecord", withRepeats({kHeader, kRecord}, control(ENQ), 10, control(EOT)),
            tenRepeatsCodes(2)},
        RepeatCase{"RecordAgain",
            withRepeats({header("DATA.TXT    ",
                             "00002"
                             "01"
                             "003"),
                            kRecord},
                kRecord, 10, control(EOT)),
            tenRepeatsCodes(2)}),
    [](const auto &row) { return std::string(row.param.name); });

// Once the PC has sent EOT it answers nothing more and waits for the
// terminal's EOT no longer than the run's time-out, however many bytes come.
TEST_F(ReceiveTest, AfterItsEotThePcWaitsOnlyTheTimeOut)
{
    settings.timeoutSeconds = 5;
    link.feed(control(ENQ, kOtherId));
    replies = withRepeats({kHeader}, kHeader, 10, {});
    const Bytes enquiry = control(ENQ);
    std::size_t writes = 0;
    auto eotAt = fakeNow;
    link.onWrite([&](MemoryLink &l, const Bytes &) {
        if (writes < replies.size())
            l.feed(replies[writes]);
        if (++writes == replies.size()) {
            eotAt = fakeNow;
            // A terminal that never closes: enquiries and headers, a stream.
            for (int i = 0; i < 2000; ++i)
                l.feed(i % 2 == 0 ? enquiry : kHeader);
        }
    });

    EXPECT_EQ(protocol::receiveFile(ctx), core::Er_RCVNAK);
    // The time-out, plus what a block on the way may take and a margin.
    EXPECT_LE(fakeNow - eotAt, 5s + 3s);
    Bytes codes = tenRepeatsCodes(1);
    codes.back() = EOT; // the final time-out's EOT; nothing answered before it
    EXPECT_EQ(replyCodes(), codes);
    EXPECT_TRUE(listing().empty());
}

// A terminal that keeps every single wait under 30 s but drags the whole
// exchange out (nine damaged copies of each record, 25 s apart) is ended
// when the limit for the announced records has passed.
TEST_F(ReceiveTest, WholeReceiveEndsWithinTheLimitOfItsHeader)
{
    settings.baudRate = 9600;
    const Bytes hdr = header("DATA.TXT    ",
        "00003"
        "01"
        "003");
    std::vector<Bytes> blocks;
    for (unsigned n = 1; n <= 3; ++n) {
        Bytes damaged = dataBlock(n, bytesOf("abc"));
        damaged.back() ^= 0x01;
        blocks.insert(blocks.end(), 9, damaged);
        blocks.push_back(dataBlock(n, bytesOf("abc")));
    }
    blocks.push_back(control(EOT));
    std::size_t writes = 0;
    auto headerAcceptedAt = fakeNow;
    auto lastReplyAt = fakeNow;
    link.feed(control(ENQ, kOtherId));
    link.onWrite([&](MemoryLink &l, const Bytes &) {
        lastReplyAt = fakeNow;
        if (writes == 0) {
            l.feed(hdr);
        } else {
            if (writes == 1)
                headerAcceptedAt = fakeNow;
            fakeNow += 25s; // the terminal takes its time, every time
            if (writes - 1 < blocks.size())
                l.feed(blocks[writes - 1]);
        }
        ++writes;
    });

    EXPECT_EQ(protocol::receiveFile(ctx), core::Er_RCVTIMEOUT);
    const auto limit = protocol::sessionLimit(4, 7 + 3, 9600);
    // Ended at the first reply due after the limit, with EOT.
    EXPECT_GE(lastReplyAt - headerAcceptedAt, limit);
    EXPECT_LE(lastReplyAt - headerAcceptedAt, limit + 26s);
    EXPECT_EQ(link.writes().back().at(1), EOT);
    EXPECT_TRUE(listing().empty());
}

struct LimitCase {
    long blocks;
    std::size_t text;
    std::uint32_t baud;
    std::chrono::milliseconds limit;
};

// 60 s, then three tries of each block: its line time, every byte stuffed
// ((2 * (text + 3) + 2) bytes of ten bits), and a half-second turnaround.
TEST(SessionLimit, FollowsTheRecordCountTheSpeedAndTheTries)
{
    const LimitCase cases[] = {
        {1, 10, 9600, 60000ms + 3 * (29ms + 500ms)},             // 28 bytes
        {1001, 262, 9600, 60000ms + 1001 * 3 * (554ms + 500ms)}, // 532 bytes
        {1001, 262, 115200, 60000ms + 1001 * 3 * (46ms + 500ms)},
        {0, 10, 9600, 60000ms + 3 * (29ms + 500ms)}, // at least one block
    };
    for (const LimitCase &c : cases)
        EXPECT_EQ(protocol::sessionLimit(c.blocks, c.text, c.baud), c.limit)
            << c.blocks << " blocks of " << c.text << " at " << c.baud;
}

} // namespace
} // namespace zumo::test
