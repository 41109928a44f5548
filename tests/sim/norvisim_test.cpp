// norvisim against a PC side played by hand over its pseudo-terminal.
#include "norvisim_process.h"
#include "pc_port.h"

#include "crc16.h"
#include "frame.h"
#include "number_field.h"

#include <gtest/gtest.h>

namespace zumo::test {
namespace {

using namespace std::chrono_literals;
using namespace zumo::protocol;
using Clock = std::chrono::steady_clock;

// Each pc.read() below waits at most this long for its bytes; the few checks for silence use a
// shorter 300 ms wait instead.
constexpr auto kReply = 3s; // bound on any single answer

// Gives every receive test a fresh working directory and an inbox inside it, which norvisim is
// told to store into.
class ReceiveTest : public ::testing::Test {
protected:
    TempDir work;
    // Declared after `work`, so it is initialised after the temporary directory exists and can
    // take its path.
    std::filesystem::path inbox = work.path() / "inbox";
    void SetUp() override { std::filesystem::create_directory(inbox); }
    // Builds the receive command line: the inbox and a 5 s time-out come first, and any
    // test-specific options are appended after them.
    std::vector<std::string> receiveArgs(std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"--receive", inbox.string(), "--timeout", "5"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST_F(ReceiveTest, EnqIsAnsweredWithAckAndOwnId)
{
    // 258 is 0x0102, so the ACK must carry 0x01 0x02 even though the PC called under 0x0000.
    NorvisimProcess sim(receiveArgs({"--id", "258"}), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0x0000)); // the PC's own ID may differ
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0x0102));
    EXPECT_EQ(sim.count("rx ENQ 0000"), 1);
    EXPECT_EQ(sim.count("tx ACK 0102"), 1);
}

TEST_F(ReceiveTest, HeaderAndTwoRecordsAreStoredByteExactWithCrLf)
{
    NorvisimProcess sim(receiveArgs(), work.path());
    PcPort pc(sim.linkPath());
    const std::string first = "ABCDE123";
    // The literal is split so that the hex escape ends at \x10; otherwise the following C would be
    // read as part of the escape. The five bytes plus "x\x03z" give an 8-byte record, matching the
    // 5+3 field widths.
    const std::string second = std::string("A\x10"
                                           "CD ",
                                   5) +
        "x\x03z"; // DLE and ETX as record bytes
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // "02005003" is a field count of 02 followed by the 3-digit widths 005 and 003, which the
    // trace reports as "5,3".
    pc.write(wireBlock(SOH, 0, headerBody("DATA.TXT", 2, "02005003")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(STX, 0, dataBody(1, first)));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(STX, 0, dataBody(2, second)));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // The file must not appear until EOT, so an aborted transfer never leaves a partial DATA.TXT
    // in the inbox.
    EXPECT_FALSE(std::filesystem::exists(inbox / "DATA.TXT")) << "written before the transfer completed";
    pc.write(control(EOT, 0));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));

    ASSERT_EQ(sim.waitExit(5s), 0);
    EXPECT_NE(sim.output().find("done ok DATA.TXT 2\n"), std::string::npos) << sim.output();
    EXPECT_EQ(readFile(inbox / "DATA.TXT"), first + "\r\n" + second + "\r\n");
    EXPECT_EQ(sim.count("rx HEADER 0000 DATA.TXT 2 5,3"), 1);
    EXPECT_EQ(sim.count("rx DATA 0000 "), 2);
    // Exactly one entry (DATA.TXT) means nothing else, such as a working copy, remains in the
    // inbox.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(inbox), {}), 1) << "temporary file left behind";
}

TEST_F(ReceiveTest, BadCrcIsRefusedWithNakAndTheResentBlockAccepted)
{
    NorvisimProcess sim(receiveArgs(), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // The test expects this block, built with the extra true argument, to be answered with NAK and
    // traced once as "rx BAD crc"; the identical block without it is then accepted.
    pc.write(wireBlock(SOH, 0, headerBody("PROG.PD3", 0, ""), true));
    EXPECT_EQ(pc.read(4, kReply), control(NAK, 0));
    pc.write(wireBlock(SOH, 0, headerBody("PROG.PD3", 0, "")));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(control(EOT, 0));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    EXPECT_EQ(sim.waitExit(5s), 0);
    EXPECT_EQ(sim.count("rx BAD crc"), 1);
    // A header announcing 0 records with an empty field list still yields a file, just an empty
    // one.
    EXPECT_EQ(readFile(inbox / "PROG.PD3"), "");
}

TEST_F(ReceiveTest, RepeatedBlockIsAckedAgainAndStoredOnce)
{
    NorvisimProcess sim(receiveArgs(), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(SOH, 0, headerBody("R.DAT", 2, "01004")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(STX, 0, dataBody(1, "AAAA")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // Serial 1 a second time is acknowledged again, but the final file shows it was stored only
    // once.
    pc.write(wireBlock(STX, 0, dataBody(1, "AAAA")));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(STX, 0, dataBody(3, "CCCC"))); // a serial from the future
    // Serial 3 skips serial 2, so it is refused and nothing is stored; serial 2 is then accepted.
    EXPECT_EQ(pc.read(4, kReply), control(NAK, 0));
    pc.write(wireBlock(STX, 0, dataBody(2, "BBBB")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // An ENQ in the middle of the transfer asks for the last reply again, which here was ACK.
    pc.write(control(ENQ, 0)); // the last reply again
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(control(EOT, 0));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    EXPECT_EQ(sim.waitExit(5s), 0);
    EXPECT_EQ(readFile(inbox / "R.DAT"), "AAAA\r\nBBBB\r\n");
}

TEST_F(ReceiveTest, HeaderWithAPathInTheNameIsRefusedWithEot)
{
    NorvisimProcess sim(receiveArgs(), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    pc.write(wireBlock(SOH, 0, headerBody("../EVIL.TXT", 1, "01004")));
    EXPECT_EQ(pc.read(4, kReply), control(EOT, 0));
    pc.write(control(EOT, 0));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    // Exit code 1 and a "done failed bad-header" line mark the refusal; nothing is written outside
    // the inbox or inside it.
    EXPECT_EQ(sim.waitExit(5s), 1);
    EXPECT_NE(sim.output().find("done failed bad-header"), std::string::npos) << sim.output();
    EXPECT_FALSE(std::filesystem::exists(work.path() / "EVIL.TXT"));
    EXPECT_TRUE(std::filesystem::is_empty(inbox));
}

// Faults of the receiving terminal: one header and one record go through, the
// PC resending whatever is refused, and the replies are compared.
struct ReceiveFaultCase {
    // Names the parameterised test instance and is printed in place of the case's contents.
    const char *name;
    std::vector<std::string> args;
    std::uint16_t replyId;
    // One entry per header send: the reply expected each time. The PC resends until the list runs
    // out.
    std::vector<std::uint8_t> headerReplies;
    // The same for data block 1, e.g. {NAK, NAK, ACK} means two refusals and then acceptance.
    std::vector<std::uint8_t> dataReplies;
    int exitCode;
    const char *doneLine;
};

// GoogleTest calls this to describe a failing parameter, so only the case name appears instead of
// a byte dump.
void PrintTo(const ReceiveFaultCase &c, std::ostream *os) { *os << c.name; }

class ReceiveFaultTest : public ReceiveTest, public ::testing::WithParamInterface<ReceiveFaultCase> { };

TEST_P(ReceiveFaultTest, RepliesAsTheFaultSays)
{
    const ReceiveFaultCase &c = GetParam();
    // The fault options from the case follow the usual receive arguments.
    NorvisimProcess sim(receiveArgs(c.args), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, c.replyId));
    // The PC takes over the ID of the terminal's first ACK.
    for (const std::uint8_t expected : c.headerReplies) {
        pc.write(wireBlock(SOH, c.replyId, headerBody("F.TXT", 1, "01003")));
        ASSERT_EQ(pc.read(4, kReply), control(expected, c.replyId));
    }
    for (const std::uint8_t expected : c.dataReplies) {
        pc.write(wireBlock(STX, c.replyId, dataBody(1, "xyz")));
        ASSERT_EQ(pc.read(4, kReply), control(expected, c.replyId));
    }
    pc.write(control(EOT, c.replyId));
    // On failure the simulator's trace is printed to show which step went wrong.
    EXPECT_EQ(pc.read(4, kReply), control(ACK, c.replyId)) << ::testing::PrintToString(sim.trace());
    EXPECT_EQ(sim.waitExit(5s), c.exitCode);
    EXPECT_NE(sim.output().find(c.doneLine), std::string::npos) << sim.output();
    // Only a successful run leaves F.TXT, holding its single 3-byte record and CRLF; a failed run
    // must leave no file at all.
    if (c.exitCode == 0)
        EXPECT_EQ(readFile(inbox / "F.TXT"), "xyz\r\n");
    else
        EXPECT_FALSE(std::filesystem::exists(inbox / "F.TXT"));
}

// "--nak-block B:N" refuses block B (0 being the header) N times. 4660 is 0x1234, so with
// --answer-id the replies carry that ID rather than the own ID 5. "--eot-at 1" answers data block
// 1 with EOT and fails with exit 1.
const ReceiveFaultCase kReceiveFaultCases[] = {
    {"no_fault", {}, 0, {ACK}, {ACK}, 0, "done ok F.TXT 1"},
    {"nak_block_1_twice", {"--nak-block", "1:2"}, 0, {ACK}, {NAK, NAK, ACK}, 0, "done ok F.TXT 1"},
    {"nak_header_once", {"--nak-block", "0:1"}, 0, {NAK, ACK}, {ACK}, 0, "done ok F.TXT 1"},
    {"answer_id_7", {"--answer-id", "7"}, 7, {ACK}, {ACK}, 0, "done ok F.TXT 1"},
    {"answer_id_and_own_id", {"--id", "5", "--answer-id", "4660"}, 0x1234, {ACK}, {ACK}, 0, "done ok F.TXT 1"},
    {"eot_at_block_1", {"--eot-at", "1"}, 0, {ACK}, {EOT}, 1, "done failed eot-at"},
};

// The case name becomes the test-name suffix, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, ReceiveFaultTest, ::testing::ValuesIn(kReceiveFaultCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ReceiveTest, IgnoredEnqsGetNoAnswerUntilTheCountIsUsedUp)
{
    NorvisimProcess sim(receiveArgs({"--ignore-enq", "2"}), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    // With --ignore-enq 2 the first two calls go unanswered; 300 ms of silence is taken as no
    // reply.
    EXPECT_TRUE(pc.read(4, 300ms).empty());
    pc.write(control(ENQ, 0));
    EXPECT_TRUE(pc.read(4, 300ms).empty());
    pc.write(control(ENQ, 0));
    EXPECT_EQ(pc.read(4, kReply), control(ACK, 0));
    EXPECT_EQ(sim.count("rx ENQ"), 3);
    // Three ENQs were received but only one reply was transmitted, which was for the third.
    EXPECT_EQ(sim.count("tx "), 1);
}

// Replies lost on the line: the PC repeats its closing EOT until it has our
// ACK; once records flow an enquiry under another ID (record bytes whose
// block opener was damaged, or another terminal's) gets no answer.
TEST_F(ReceiveTest, RepeatedClosingEotIsAckedAgainAndForeignEnquiriesAreNot)
{
    NorvisimProcess sim(receiveArgs({"--id", "258"}), work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0x0102));
    pc.write(wireBlock(SOH, 0x0102, headerBody("R.DAT", 1, "01004")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0x0102));
    // A call under 0x1003 after the header is not the PC's, so the test expects silence.
    pc.write(control(ENQ, 0x1003)); // not ours: unanswered
    EXPECT_TRUE(pc.read(4, 300ms).empty());
    pc.write(wireBlock(STX, 0x0102, dataBody(1, "AAAA")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0x0102));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        pc.write(control(EOT, 0x0102));
        EXPECT_EQ(pc.read(4, kReply), control(ACK, 0x0102));
    }
    EXPECT_EQ(sim.waitExit(5s), 0);
    // Six ACKs: one for ENQ, one for the header, one for the record and one for each of the three
    // EOTs. The foreign ENQ got none.
    EXPECT_EQ(sim.count("tx ACK 0102"), 6);
    EXPECT_EQ(readFile(inbox / "R.DAT"), "AAAA\r\n");
}

// Send tests need only a working directory, since norvisim is given a file to send rather than an
// inbox.
class SendTest : public ::testing::Test {
protected:
    TempDir work;
};

// Checks a received block: its CRC, then returns the body between ID and ETX.
std::string bodyOf(const WireBlock &block, std::uint16_t id)
{
    // Expected layout: two ID bytes, the body, ETX, then a two-byte CRC, so anything shorter than
    // 5 bytes cannot be a block.
    const Bytes &t = block.text;
    EXPECT_GE(t.size(), 5U);
    if (t.size() < 5)
        return {};
    EXPECT_EQ(t[0], id >> 8);
    EXPECT_EQ(t[1], id & 0xFF);
    EXPECT_EQ(t[t.size() - 3], ETX);
    // The CRC covers the ID, the body and ETX, that is, everything before the two check bytes.
    const std::uint16_t crc = crc16(std::span(t).first(t.size() - 2));
    EXPECT_EQ(t[t.size() - 2], crc & 0xFF) << "check low byte first";
    EXPECT_EQ(t[t.size() - 1], crc >> 8);
    // Running the CRC over the text with its check appended must give 0.
    EXPECT_EQ(crc16(t), 0);
    return std::string(t.begin() + 2, t.end() - 3);
}

TEST_F(SendTest, SendsEnqHeaderAndDataBlocksThenEot)
{
    // With fields 5,10,2 each record is 17 bytes wide. The last line has no newline but still
    // counts as a record, making 3 in all.
    writeFile(work.path() / "data.txt", "AB\r\nCDEFGHIJKLMNOPQRSTUV\nX");
    NorvisimProcess sim(
        {"--send", (work.path() / "data.txt").string(), "--fields", "5,10,2", "--id", "258", "--timeout", "5"},
        work.path());
    PcPort pc(sim.linkPath());
    ASSERT_EQ(pc.read(4, kReply), control(ENQ, 0x0102));
    pc.write(control(ACK, 0x0102));

    const std::optional<WireBlock> header = pc.readBlock(kReply);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, SOH);
    const std::string h = bodyOf(*header, 0x0102);
    // The file name is upper-cased and padded to 12 characters; a 5-byte serial field at offset 12
    // holds the record count 3.
    EXPECT_EQ(h.substr(0, 12), "DATA.TXT    ");
    EXPECT_EQ(get_serial_no(reinterpret_cast<const std::uint8_t *>(h.data() + 12)), 3);
    // After offset 17 come the field count 03 and the widths 005, 010 and 002.
    EXPECT_EQ(h.substr(17), "03005010002");
    pc.write(control(ACK, 0x0102));

    // Short lines are padded with spaces to 17 bytes, and the 20-character second line is cut to
    // its first 17 bytes.
    const std::string expected[] = {"AB" + std::string(15, ' '), "CDEFGHIJKLMNOPQRS", "X" + std::string(16, ' ')};
    for (int serial = 1; serial <= 3; ++serial) {
        const std::optional<WireBlock> data = pc.readBlock(kReply);
        ASSERT_TRUE(data) << "data block " << serial;
        EXPECT_EQ(data->kind, STX);
        const std::string d = bodyOf(*data, 0x0102);
        EXPECT_EQ(get_serial_no(reinterpret_cast<const std::uint8_t *>(d.data())), serial);
        // The first 5 bytes of a data body are its serial field; the record follows.
        EXPECT_EQ(d.substr(5), expected[serial - 1]);
        pc.write(control(ACK, 0x0102));
    }
    EXPECT_EQ(pc.read(4, kReply), control(EOT, 0x0102));
    pc.write(control(ACK, 0x0102));
    EXPECT_EQ(sim.waitExit(5s), 0);
    EXPECT_NE(sim.output().find("done ok DATA.TXT 3\n"), std::string::npos) << sim.output();
    EXPECT_EQ(sim.count("tx HEADER 0102 DATA.TXT 3 5,10,2"), 1);
    EXPECT_EQ(sim.count("tx DATA 0102 "), 3);
}

TEST_F(SendTest, RefusalOfTheCallMeansTheLinkIsUp)
{
    // The PC refuses only after it has answered a call: its ACK was lost.
    writeFile(work.path() / "data.txt", "AB\r\n");
    NorvisimProcess sim(
        {"--send", (work.path() / "data.txt").string(), "--fields", "2", "--timeout", "5"}, work.path());
    PcPort pc(sim.linkPath());
    ASSERT_EQ(pc.read(4, kReply), control(ENQ, 0));
    // A NAK under 0x0099 is not addressed to the terminal, so it keeps calling with ENQ.
    pc.write(control(NAK, 0x0099)); // not for us: still calling
    ASSERT_EQ(pc.read(4, kReply), control(ENQ, 0));
    // A NAK under the terminal's own ID is taken as the link being up, so the header follows.
    pc.write(control(NAK, 0));
    const std::optional<WireBlock> header = pc.readBlock(kReply);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, SOH);
    EXPECT_EQ(bodyOf(*header, 0).substr(0, 12), "DATA.TXT    ");
    EXPECT_EQ(sim.count("tx ENQ 0000"), 2);
}

TEST_F(SendTest, ProgramFileRecordsArePaddedWithZerosAndTheHeaderHasNoFields)
{
    writeFile(work.path() / "prog.pd3", "0123456789\r\n");
    NorvisimProcess sim({"--send", (work.path() / "prog.pd3").string(), "--timeout", "5"}, work.path());
    PcPort pc(sim.linkPath());
    ASSERT_EQ(pc.read(4, kReply), control(ENQ, 0));
    pc.write(control(ACK, 0));
    const std::optional<WireBlock> header = pc.readBlock(kReply);
    ASSERT_TRUE(header);
    // With no --fields the header ends after the 12-byte name and the record count 00001, without
    // any field list.
    EXPECT_EQ(bodyOf(*header, 0), "PROG.PD3    00001");
    pc.write(control(ACK, 0));
    const std::optional<WireBlock> data = pc.readBlock(kReply);
    ASSERT_TRUE(data);
    // The 10-byte line is padded with '0' characters, 118 of them, making a 128-byte record.
    EXPECT_EQ(bodyOf(*data, 0),
        "00001"
        "0123456789" +
            std::string(118, '0'));
    pc.write(control(ACK, 0));
    EXPECT_EQ(pc.read(4, kReply), control(EOT, 0));
    pc.write(control(ACK, 0));
    EXPECT_EQ(sim.waitExit(5s), 0);
}

TEST_F(SendTest, NakAndBadCrcOnceLeadToTheSameBlockBeingResent)
{
    writeFile(work.path() / "d.txt", "one\ntwo\n");
    NorvisimProcess sim(
        {"--send", (work.path() / "d.txt").string(), "--fields", "3", "--bad-crc-once", "1", "--timeout", "5"},
        work.path());
    PcPort pc(sim.linkPath());
    ASSERT_EQ(pc.read(4, kReply), control(ENQ, 0));
    pc.write(control(ACK, 0));
    ASSERT_TRUE(pc.readBlock(kReply));
    pc.write(control(ACK, 0));

    const std::optional<WireBlock> broken = pc.readBlock(kReply);
    ASSERT_TRUE(broken);
    // --bad-crc-once 1 damages only the first copy of block 1; the resend after NAK carries a
    // valid check.
    EXPECT_NE(crc16(broken->text), 0) << "the first copy carries a wrong check";
    pc.write(control(NAK, 0));
    const std::optional<WireBlock> fixed = pc.readBlock(kReply);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(bodyOf(*fixed, 0), "00001one");
    pc.write(control(NAK, 0)); // a plain NAK: the same block once more
    const std::optional<WireBlock> again = pc.readBlock(kReply);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, fixed->text);
    pc.write(control(ACK, 0));
    const std::optional<WireBlock> second = pc.readBlock(kReply);
    ASSERT_TRUE(second);
    EXPECT_EQ(bodyOf(*second, 0), "00002two");
    // An EOT under 0x0600 does not match the PC's ID 0, so the terminal neither answers nor ends
    // the transfer.
    pc.write(control(EOT, 0x0600)); // not our ID: a damaged ACK, not the PC's EOT
    EXPECT_TRUE(pc.read(4, 300ms).empty());
    pc.write(control(EOT, 0)); // the PC gives up: the terminal answers EOT
    EXPECT_EQ(pc.read(4, kReply), control(EOT, 0));
    // A PC-side EOT in the middle of the transfer ends the run with exit 1 and "done failed
    // peer-eot".
    EXPECT_EQ(sim.waitExit(5s), 1);
    EXPECT_NE(sim.output().find("done failed peer-eot"), std::string::npos) << sim.output();
}

TEST(LineModelTest, Baud9600ExchangeTakesAtLeastItsLineTime)
{
    TempDir work;
    std::filesystem::create_directory(work.path() / "in");
    NorvisimProcess sim({"--receive", (work.path() / "in").string(), "--baud", "9600", "--timeout", "5"}, work.path());
    PcPort pc(sim.linkPath());
    pc.write(control(ENQ, 0));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    // "01083" declares one field 83 bytes wide, so the single record below fits exactly.
    pc.write(wireBlock(SOH, 0, headerBody("L.TXT", 1, "01083")));
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));

    const Bytes block = wireBlock(STX, 0, dataBody(1, std::string(83, 'r')));
    ASSERT_EQ(block.size() + 4, 100U); // a 96-byte block and a 4-byte ACK
    const Clock::time_point start = Clock::now();
    pc.write(block);
    ASSERT_EQ(pc.read(4, kReply), control(ACK, 0));
    const auto elapsed = Clock::now() - start;
    // 100 characters of 10 bits at 9600 bit/s: a lower bound only.
    EXPECT_GE(elapsed, std::chrono::microseconds(100 * 10 * 1'000'000 / 9600));
}

// Runs norvisim with the arguments; its exit code, or -1 if it hangs.
int runToExit(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{NORVISIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // Both output streams are discarded; only the exit code within 5 s matters.
    return runChild({.argv = std::move(argv), .out = ChildStream::Discard, .err = ChildStream::Discard}, 5s).exitCode;
}

struct ChatterCase {
    const char *name;
    const char *ms;
    Bytes expected; // the first bytes on the line
};

// At a 20 ms interval the line carries DLE 'A' pairs, while at 0 it carries a continuous run of
// 'A'.
const ChatterCase kChatterCases[] = {
    {"dle_and_letter", "20", {DLE, 'A', DLE, 'A', DLE, 'A'}},
    {"flood", "0", Bytes(64, 'A')},
};

class ChatterTest : public ::testing::TestWithParam<ChatterCase> { };

TEST_P(ChatterTest, KeepsTheLineBusyUntilThePcSendsEot)
{
    TempDir work;
    NorvisimProcess sim({"--chatter", GetParam().ms, "--timeout", "5"}, work.path());
    PcPort pc(sim.linkPath());
    EXPECT_EQ(pc.read(GetParam().expected.size(), kReply), GetParam().expected);
    // After the ENQ two more bytes must still arrive, showing the chatter continues until EOT.
    pc.write(control(ENQ, 0)); // anything but EOT changes nothing
    EXPECT_EQ(pc.read(2, kReply).size(), 2U);
    pc.write(control(EOT, 0));
    // EOT ends the chatter with exit 0 and a "chatter ended eot" line.
    EXPECT_EQ(sim.waitExit(5s), 0);
    EXPECT_NE(sim.output().find("chatter ended eot"), std::string::npos) << sim.output();
}

INSTANTIATE_TEST_SUITE_P(Modes, ChatterTest, ::testing::ValuesIn(kChatterCases),
    [](const auto &row) { return std::string(row.param.name); });

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
};

void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

class UsageTest : public ::testing::TestWithParam<UsageCase> { };

TEST_P(UsageTest, ExitCode) { EXPECT_EQ(runToExit(GetParam().args), GetParam().exitCode); }

// Usage errors exit with 2 and --help with 0. 65536 is one past the 16-bit ID range. The test
// binary's own path serves as a file that exists, so "without fields" and "repeat count zero" test
// only the option checks.
const UsageCase kUsageCases[] = {
    {"help", {"--help"}, 0},
    {"unknown_option", {"--link", "x", "--receive", ".", "--frobnicate"}, 2},
    {"missing_argument", {"--link", "x", "--receive"}, 2},
    {"no_role", {"--link", "x"}, 2},
    {"two_roles", {"--link", "x", "--receive", ".", "--send", "f"}, 2},
    {"no_link", {"--receive", "."}, 2},
    {"id_out_of_range", {"--link", "x", "--receive", ".", "--id", "65536"}, 2},
    {"data_file_without_fields", {"--link", "x", "--send", NORVISIM_PATH}, 2},
    {"chatter_interval_negative", {"--link", "x", "--chatter", "-1"}, 2},
    {"repeat_count_zero", {"--link", "x", "--send", NORVISIM_PATH, "--repeat-block", "1:0"}, 2},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageTest, ::testing::ValuesIn(kUsageCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
