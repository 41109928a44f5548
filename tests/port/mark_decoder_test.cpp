// The PARMRK decoder, by table: each row feeds reads one after another and
// says what must come out after each of them.
#include "termios_link.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Rows print as their name, so test names stay readable.
template <typename Row>
requires requires(const Row &r) { r.name; }
// gtest uses a PrintTo overload it finds next to the parameter type when it prints a parameter,
// and the requires clause limits this one to row types that have a name member.
void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

using zumo::port::detail::MarkDecoder;
using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<std::uint16_t>;

struct DecodeCase {
    const char *name;
    std::vector<Bytes> reads;
    std::vector<Values> afterEach; // everything decoded so far
    // Whether the decoder must still be holding the start of an unfinished mark once the last read
    // has been fed.
    bool endsInMark = false;
};

class Decoder : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(Decoder, TurnsMarksBackIntoBytes)
{
    const DecodeCase &c = GetParam();
    // A row whose two lists differ in length would index afterEach out of range, so the test stops
    // before the loop.
    ASSERT_EQ(c.reads.size(), c.afterEach.size());
    MarkDecoder decoder;
    // out is never cleared, so each check sees every value decoded from all reads up to that
    // point.
    Values out;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        decoder.decode(c.reads[i], out);
        EXPECT_EQ(out, c.afterEach[i]) << "after read " << i;
    }
    EXPECT_EQ(decoder.inMark(), c.endsInMark);
}

// The rows show the value scheme: a doubled 0xFF stands for one data 0xFF, 0xFF 0x00 x comes out
// as 0xFF00 | x (0xFF 0x00 0x41 gives 0xFF41), and a 0xFF followed by any other byte gives 0xFFFF
// and then that byte. An unfinished mark held at the end of a read shows nothing until a later
// read completes it.
INSTANTIATE_TEST_SUITE_P(Streams, Decoder,
    ::testing::Values(DecodeCase{"PlainBytes", {{0x00, 0x41, 0x7F, 0xFE}}, {{0x00, 0x41, 0x7F, 0xFE}}},
        DecodeCase{"Empty", {{}}, {{}}},
        DecodeCase{"DoubledMarkIsDataFF", {{0x10, 0xFF, 0xFF, 0x11}}, {{0x10, 0xFF, 0x11}}},
        DecodeCase{"TwoDataFFInARow", {{0xFF, 0xFF, 0xFF, 0xFF}}, {{0xFF, 0xFF}}},
        DecodeCase{"FaultyByte", {{0x10, 0xFF, 0x00, 0x41, 0x11}}, {{0x10, 0xFF41, 0x11}}},
        DecodeCase{"FaultyZeroFromABreak", {{0xFF, 0x00, 0x00}}, {{0xFF00}}},
        DecodeCase{"FaultyFF", {{0xFF, 0x00, 0xFF, 0x01}}, {{0xFFFF, 0x01}}},
        DecodeCase{"FaultThenGoodAgain", {{0xFF, 0x00, 0x41, 0x42}}, {{0xFF41, 0x42}}},
        DecodeCase{"DoubledMarkSplit", {{0x01, 0xFF}, {0xFF, 0x02}}, {{0x01}, {0x01, 0xFF, 0x02}}},
        DecodeCase{"FaultSplitAfterMark", {{0xFF}, {0x00, 0x41}}, {{}, {0xFF41}}},
        DecodeCase{"FaultSplitBeforeByte", {{0x01, 0xFF, 0x00}, {0x41}}, {{0x01}, {0x01, 0xFF41}}},
        DecodeCase{"FaultSplitOverThreeReads", {{0xFF}, {0x00}, {0x41}}, {{}, {}, {0xFF41}}},
        DecodeCase{"MarkAtTheVeryEnd", {{0x01, 0x02, 0xFF}}, {{0x01, 0x02}}, true},
        DecodeCase{"FaultMarkAtTheVeryEnd", {{0x01, 0xFF, 0x00}}, {{0x01}}, true},
        DecodeCase{"LoneMarkIsFlagged", {{0xFF, 0x41}}, {{0xFFFF, 0x41}}}),
    [](const ::testing::TestParamInfo<DecodeCase> &row) { return std::string(row.param.name); });

// After 0xFF 0x00 the decoder waits for one more byte, and reset drops that half mark, so 0x41
// then comes out as plain data and not as 0xFF41.
TEST(Decoder, ResetDropsAHalfMark)
{
    MarkDecoder decoder;
    Values out;
    decoder.decode(Bytes{0x01, 0xFF, 0x00}, out);
    ASSERT_TRUE(decoder.inMark());
    decoder.reset();
    EXPECT_FALSE(decoder.inMark());
    decoder.decode(Bytes{0x41}, out);
    EXPECT_EQ(out, (Values{0x01, 0x41}));
}

} // namespace
