/*
 * Checks the byte-level framing of the link: the CRC-16, sealing a block with ETX and its check
 * bytes, the four-byte control messages, DLE doubling on the wire and decoding it back, the
 * five-digit number fields, and ReplyScanner reading replies one byte at a time. framed builds a
 * data block, seals it and frames it, so a test can compare the sealed text with the wire bytes.
 * ReplyScanner keeps state between feed calls: the parameterized test resets it after each reply,
 * and the last test shows it needs no reset.
 */
#include "machine_fixture.h"
#include "number_field.h"
#include "reply_scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace zumo::test {
namespace {

using namespace zumo::protocol;

// 0xBB3D is the well-known check value of the CRC-16/ARC variant for these nine digits.
TEST(Crc16, CheckValueOfTheNineDigits) { EXPECT_EQ(crc16(bytesOf("123456789")), 0xBB3D); }

TEST(Crc16, BlockFollowedByItsCheckBytesGivesZero)
{
    std::array<std::uint8_t, kBlockBufferSize> text{DLE, STX, 0x01, 0x02, '0', '0', '0', '0', '7', 'A', 0x10, 'B'};
    // sealBlock adds ETX and two check bytes and returns the new length, here 15.
    const std::size_t n = sealBlock(text, 12);
    EXPECT_EQ(crc16(std::span(text.data() + 2, n - 2)), 0);
    EXPECT_EQ(text[n - 3], ETX);
}

TEST(Frame, ControlMessageIsFourBytesWithIdHighFirst)
{
    const auto m = controlMessage(ACK, {0x01, 0x02});
    // The terminal id 0x0102 goes high byte first.
    EXPECT_EQ((std::vector<std::uint8_t>(m.begin(), m.end())), (std::vector<std::uint8_t>{DLE, ACK, 1, 2}));
}

// Builds a data block with `body`, sealed, and frames it.
std::vector<std::uint8_t> framed(const std::vector<std::uint8_t> &body, std::vector<std::uint8_t> *textOut = nullptr)
{
    // The id is 0, 0, and the body bytes follow from offset 4.
    std::array<std::uint8_t, kBlockBufferSize> text{DLE, STX, 0, 0};
    std::size_t n = 4;
    for (auto b : body)
        text[n++] = b;
    n = sealBlock(text, n);
    if (textOut)
        textOut->assign(text.begin(), text.begin() + static_cast<long>(n));
    // Twice the block size holds the worst case, in which every byte is a doubled DLE.
    std::array<std::uint8_t, 2 * kBlockBufferSize> wire{};
    const std::size_t w = frameBlock(std::span(text.data(), n), wire);
    return {wire.begin(), wire.begin() + static_cast<long>(w)};
}

TEST(Frame, BodyDleIsDoubledAndDecodesBack)
{
    const std::vector<std::uint8_t> body{'0', '0', '0', '0', '1', 0x10, 'x', 0x10, 0x10};
    const auto wire = framed(body);
    const Written w = decode(wire);
    ASSERT_EQ(w.kind, Written::Kind::Data);
    EXPECT_EQ(w.body, body);
    EXPECT_TRUE(w.crcOk);
    // 3 body DLEs doubled: DLE STX id(2) body(9+3) DLE ETX crc(2)
    EXPECT_EQ(wire.size(), 2u + 2u + 12u + 2u + 2u);
}

TEST(Frame, CheckBytesHoldingDleAreNotDoubled)
{
    // Search a record whose check has a 0x10 byte; the wire must end with
    // DLE ETX and the two raw check bytes.
    for (int serial = 0; serial < 20000; ++serial) {
        std::vector<std::uint8_t> body(5);
        writeNumber(body.data(), 5, serial % 32768);
        body.push_back(static_cast<std::uint8_t>('A' + serial / 32768));
        std::vector<std::uint8_t> text;
        const auto wire = framed(body, &text);
        const std::uint8_t lo = text[text.size() - 2];
        const std::uint8_t hi = text[text.size() - 1];
        if (lo != 0x10 && hi != 0x10)
            continue;
        ASSERT_GE(wire.size(), 4u);
        EXPECT_EQ(wire[wire.size() - 4], DLE);
        EXPECT_EQ(wire[wire.size() - 3], ETX);
        EXPECT_EQ(wire[wire.size() - 2], lo);
        EXPECT_EQ(wire[wire.size() - 1], hi);
        EXPECT_TRUE(decode(wire).crcOk);
        return;
    }
    FAIL() << "no block with a 0x10 check byte found";
}

TEST(NumberField, WritesAndReadsBack)
{
    std::uint8_t out[5];
    ASSERT_TRUE(writeNumber(out, 5, 42));
    EXPECT_EQ(std::string(out, out + 5), "00042");
    EXPECT_EQ(get_serial_no(out), 42);
    // Only width 5 is written, and only values up to 32767.
    EXPECT_FALSE(writeNumber(out, 6, 1));
    EXPECT_FALSE(writeNumber(out, 5, 32768));
    EXPECT_FALSE(writeNumber(out, 0, 1));
    const std::uint8_t big[] = "32768";
    // Reading 32768 or a non-digit gives -1.
    EXPECT_EQ(get_serial_no(big), -1);
    const std::uint8_t bad[] = "00a01";
    EXPECT_EQ(get_serial_no(bad), -1);
    const std::uint8_t len[] = "254255";
    // Three digits are read as one number; 254 reads back, while 255 gives -1.
    EXPECT_EQ(get_ddigits(len, 3), 254);
    EXPECT_EQ(get_ddigits(len + 3, 3), -1);
}

struct ScanCase {
    const char *name;
    std::vector<std::uint8_t> bytes;
    std::vector<Reply> replies; // non-None replies in order
};

// The id that every scan case expects: 1, then 2.
const TerminalId kId{0x01, 0x02};

// A reply counts only when the expected id follows it. Bytes before a DLE are skipped, and a DLE
// with an unknown code starts the search over. The terminal's own STX and SOH blocks are skipped
// up to DLE ETX and two check bytes, so a DLE ACK inside them is not a reply. After DLE ENQ, the
// next two bytes are taken as its id even when they are DLE ACK.
const ScanCase kScanCases[] = {
    {"ack_with_id", {DLE, ACK, 1, 2}, {Reply::Ack}},
    {"nak_with_id", {DLE, NAK, 1, 2}, {Reply::Nak}},
    {"eot_with_id", {DLE, EOT, 1, 2}, {Reply::Eot}},
    {"wait_with_id", {DLE, WAIT, 1, 2}, {Reply::Wait}},
    {"ack_wrong_id_then_right", {DLE, ACK, 1, 3, DLE, ACK, 1, 2}, {Reply::Ack}},
    {"noise_before_dle", {'x', 0x00, ACK, DLE, ACK, 1, 2}, {Reply::Ack}},
    {"dle_unknown_code_resets", {DLE, 0x41, ACK, 1, 2, DLE, NAK, 1, 2}, {Reply::Nak}},
    {"terminal_block_skipped", {DLE, STX, 1, 2, ACK, DLE, ACK, 'z', DLE, ETX, 0x33, 0x44, DLE, ACK, 1, 2},
        {Reply::Ack}},
    {"terminal_header_skipped", {DLE, SOH, 1, 2, 'A', DLE, ETX, DLE, ACK, DLE, ACK, 1, 2}, {Reply::Ack}},
    {"enq_with_id_skipped", {DLE, ENQ, 1, 2, DLE, ACK, 1, 2}, {Reply::Ack}},
    {"enq_with_ack_like_id_skipped", {DLE, ENQ, DLE, ACK, DLE, EOT, 1, 2}, {Reply::Eot}},
};

class ReplyScan : public testing::TestWithParam<ScanCase> { };

TEST_P(ReplyScan, FindsTheRepliesWithMatchingId)
{
    ReplyScanner scanner;
    std::vector<Reply> got;
    for (std::uint8_t b : GetParam().bytes) {
        const Reply r = scanner.feed(b, kId);
        if (r != Reply::None) {
            got.push_back(r);
            // The scanner is reset after each reply so that the next one starts clean.
            scanner.reset();
        }
    }
    EXPECT_EQ(got, GetParam().replies);
}

// A complete reply leaves the scanner looking for the next one's DLE.
TEST(ReplySequence, ReadsRepliesBackToBackWithoutAReset)
{
    // The stray id bytes between the NAK and the next DLE are skipped.
    const std::vector<std::uint8_t> bytes{DLE, WAIT, 1, 2, DLE, NAK, 1, 2, 1, 2, DLE, ACK, 1, 2};
    ReplyScanner scanner;
    std::vector<Reply> got;
    for (std::uint8_t b : bytes)
        if (const Reply r = scanner.feed(b, kId); r != Reply::None)
            got.push_back(r);
    EXPECT_EQ(got, (std::vector<Reply>{Reply::Wait, Reply::Nak, Reply::Ack}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyScan, testing::ValuesIn(kScanCases), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
