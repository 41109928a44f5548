#include "machine_fixture.h"
#include "result.h"
#include "send_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace zumo::test {
namespace {

using namespace zumo::protocol;
using namespace zumo::core;
namespace fs = std::filesystem;

const TerminalId kTerminal{0x01, 0x02};

class SendMachine : public testing::Test, public MachineFixture {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
            ("zumo-send-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        settings.directory = dir.string() + "/";
        settings.name = "DATA";
        settings.extension = ".TXT";
        settings.fileType = FileType::Data;
        settings.fieldCount = 1;
        settings.fieldLengths = {5};
        settings.recordLength = 5;
        writeFile("AAAAA\r\nBBBBB\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeFile(const std::string &content) { std::ofstream(dir / "DATA.TXT", std::ios::binary) << content; }

    int run()
    {
        auto ctx = context();
        return sendFile(ctx);
    }

    // Answers every ENQ, block and EOT with ACK and the terminal's ID;
    // `custom` may answer first (return true when it did).
    void answer(std::function<bool(MemoryLink &, const Written &)> custom = {})
    {
        link.onWrite([this, custom](MemoryLink &l, const std::vector<std::uint8_t> &wire) {
            const Written w = decode(wire);
            ++seen;
            if (custom && custom(l, w))
                return;
            l.feed(control(ACK, kTerminal));
        });
    }

    std::vector<Written> written() const { return decodeAll(link); }
    int dataBlocks() const
    {
        int n = 0;
        for (const auto &w : written())
            n += w.kind == Written::Kind::Data;
        return n;
    }

    fs::path dir;
    int seen = 0;
};

TEST_F(SendMachine, SendsHeaderAndRecordsAndAdoptsTheTerminalId)
{
    answer();
    EXPECT_EQ(run(), Er_NOERROR);
    const auto w = written();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0].kind, Written::Kind::Control);
    EXPECT_EQ(w[0].code, ENQ);
    EXPECT_EQ(w[0].id, (TerminalId{0, 0}));
    EXPECT_EQ(w[1].kind, Written::Kind::Header);
    EXPECT_EQ(w[1].id, kTerminal);
    EXPECT_EQ(std::string(w[1].body.begin(), w[1].body.end()), "DATA.TXT    0000201005");
    EXPECT_EQ(std::string(w[2].body.begin(), w[2].body.end()), "00001AAAAA");
    EXPECT_EQ(std::string(w[3].body.begin(), w[3].body.end()), "00002BBBBB");
    EXPECT_TRUE(w[3].crcOk);
    EXPECT_EQ(w[4].code, EOT);
    EXPECT_EQ(w[4].id, kTerminal);
    EXPECT_STREQ(result, "DATA.TXT");
    EXPECT_EQ(view.updates, (std::vector<std::pair<unsigned, long>>{{1, 2}, {2, 2}}));
}

TEST_F(SendMachine, ZeroRecordFileSendsHeaderThenEot)
{
    writeFile("");
    answer();
    EXPECT_EQ(run(), Er_NOERROR);
    const auto w = written();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(std::string(w[1].body.begin(), w[1].body.end()), "DATA.TXT    0000001005");
    EXPECT_EQ(w[2].code, EOT);
}

// -- scripted terminals -------------------------------------------------------------
//
// Each script answers first where its terminal differs from one that ACKs
// everything (returning true when it did); `TerminalState` is what a script
// keeps between replies and what the test reads back afterwards.

struct TerminalState {
    int count = 0;                                  // replies of interest so far
    std::vector<std::string> stored = {};           // data blocks the terminal kept, in order
    std::atomic<std::uint8_t> *abortCode = nullptr; // the engine's abort request
};

using Reply = std::function<bool(MemoryLink &, const Written &)>;
using Script = Reply (*)(TerminalState &);

bool isKind(const Written &w, Written::Kind kind) { return w.kind == kind; }
bool isControl(const Written &w, std::uint8_t code) { return w.kind == Written::Kind::Control && w.code == code; }

Reply nakEveryHeader(TerminalState &)
{
    return [](MemoryLink &l, const Written &w) {
        if (!isKind(w, Written::Kind::Header))
            return false;
        l.feed(control(NAK, kTerminal));
        return true;
    };
}

Reply nakNineDataBlocksThenAck(TerminalState &t)
{
    return [&t](MemoryLink &l, const Written &w) {
        if (!isKind(w, Written::Kind::Data) || t.count == 9)
            return false;
        ++t.count;
        l.feed(control(NAK, kTerminal));
        return true;
    };
}

Reply eotForTheFirstBlock(TerminalState &)
{
    return [](MemoryLink &l, const Written &w) {
        if (!isKind(w, Written::Kind::Data))
            return false;
        l.feed(control(EOT, kTerminal));
        return true;
    };
}

Reply foreignAckForTheFirstBlock(TerminalState &t)
{
    return [&t](MemoryLink &l, const Written &w) {
        if (!isKind(w, Written::Kind::Data) || t.count > 0)
            return false;
        ++t.count;
        l.feed(control(ACK, {0x09, 0x09}));
        return true;
    };
}

// Block 2 never reaches the terminal; asked with ENQ it repeats its last
// reply, the ACK of block 1. Taking that ACK would lose record 2.
Reply loseTheSecondBlockOnce(TerminalState &t)
{
    return [&t](MemoryLink &, const Written &w) {
        if (!isKind(w, Written::Kind::Data))
            return false;
        const std::string body(w.body.begin(), w.body.end());
        if (body.rfind("00002", 0) == 0 && t.count == 0) {
            ++t.count;
            return true; // nothing arrives, nothing is answered
        }
        if (t.stored.empty() || t.stored.back() != body)
            t.stored.push_back(body);
        return false;
    };
}

Reply ackEnquiriesButNeverABlock(TerminalState &)
{
    return [](MemoryLink &, const Written &w) { return isKind(w, Written::Kind::Data); };
}

Reply waitAfterTheHeaderThenSilence(TerminalState &)
{
    return [](MemoryLink &l, const Written &w) {
        if (isKind(w, Written::Kind::Header)) {
            l.feed(control(WAIT, kTerminal));
            return true;
        }
        return isControl(w, EOT); // silent from here
    };
}

// The ID comes from the call's ACK, which has no check. A damaged ID shows
// in the terminal's replies to the header; after two in a row under the same
// other ID the header goes again under that ID, at most ten times, and only
// before a reply with the ID was accepted. One damaged reply changes nothing.
TEST_F(SendMachine, DamagedIdInTheCallsAnswerIsTakenFromTheTerminalsReplies)
{
    struct Case {
        const char *name;
        TerminalId answered;       // the ID in the call's ACK as the PC reads it
        bool damagedFirstReply;    // the first reply to the header reads as another ID
        bool newIdEveryOtherReply; // replies to a header come under ever new IDs
        int result;
        int headers;
    };
    const Case cases[] = {
        {"damaged", {0x01, 0x8F}, false, false, Er_NOERROR, 2},
        {"intact", kTerminal, false, false, Er_NOERROR, 1},
        {"reply damaged", kTerminal, true, false, Er_NOERROR, 2},
        {"never the same", {0x01, 0x8F}, false, true, Er_SNDTIMEOUT, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        link = MemoryLink();
        settings.terminalId = {0, 0};
        int replies = 0;
        bool damageNext = c.damagedFirstReply;
        answer([&](MemoryLink &l, const Written &w) {
            if (w.kind == Written::Kind::Control && w.code == ENQ && w.id == TerminalId{0, 0}) {
                l.feed(control(ACK, c.answered));
                return true;
            }
            if (c.newIdEveryOtherReply && w.kind != Written::Kind::Data) {
                l.feed(control(NAK, {0x70, static_cast<std::uint8_t>(replies++ / 2)}));
                return true;
            }
            if (damageNext && w.kind == Written::Kind::Header) {
                damageNext = false;
                l.feed(control(ACK, {0x93, 0x00}));
                return true;
            }
            if (w.id != kTerminal) {
                // Not this terminal's ID: a block goes unanswered, an enquiry
                // gets the last reply under the terminal's own ID.
                if (w.kind == Written::Kind::Control && w.code == ENQ)
                    l.feed(control(NAK, kTerminal));
                return true;
            }
            return false;
        });
        EXPECT_EQ(run(), c.result);
        int headers = 0;
        for (const auto &w : written())
            headers += w.kind == Written::Kind::Header;
        EXPECT_EQ(headers, c.headers);
        if (c.result == Er_NOERROR) {
            EXPECT_EQ(written().back().id, kTerminal);
            EXPECT_EQ(dataBlocks(), 2);
        }
    }
}

Reply foreignAckForEveryEot(TerminalState &)
{
    return [](MemoryLink &l, const Written &w) {
        if (!isControl(w, EOT))
            return false;
        l.feed(control(ACK, {0x07, 0x07}));
        return true;
    };
}

Reply firstReplyCutAfterDle(TerminalState &t)
{
    return [&t](MemoryLink &l, const Written &w) {
        if (!isControl(w, ENQ) || ++t.count != 1)
            return false;
        l.feed({DLE, ACK}); // the ID never comes
        return true;
    };
}

Reply abortWhileTheFirstBlockWaits(TerminalState &t)
{
    return [&t](MemoryLink &, const Written &w) {
        if (!isKind(w, Written::Kind::Data))
            return false;
        *t.abortCode = 90;
        return true;
    };
}

Reply blockFromTheTerminalAfterTheHeader(TerminalState &)
{
    return [](MemoryLink &l, const Written &w) {
        if (!isKind(w, Written::Kind::Header))
            return false;
        l.feed({DLE, STX, 0x01, 0x02, '0', DLE, ACK, DLE, ETX, 0x11, 0x22});
        l.feed(control(ACK, kTerminal));
        return true;
    };
}

// What a run against a script must show; an empty field is not checked.
struct ScriptCase {
    const char *name;
    Script script;
    int code;
    std::optional<int> headers = {};
    std::optional<int> dataBlocks = {};
    std::optional<int> enqs = {};
    std::optional<int> eots = {};
    std::optional<std::size_t> writes = {};
    bool endsWithEot = false;                     // the PC's last write is its EOT
    double minSeconds = 0;                        // time the run took at least
    std::optional<std::size_t> terminalIdAt = {}; // a write that must carry the terminal's ID
    std::vector<std::string> stored = {};         // what the terminal kept
};

const ScriptCase kScriptCases[] = {
    {.name = "ten_naks_for_the_header_give_54_after_ten_sends",
        .script = nakEveryHeader,
        .code = Er_SNDNAK,
        .headers = 10,
        .endsWithEot = true},
    {.name = "nine_naks_then_ack_goes_on", .script = nakNineDataBlocksThenAck, .code = Er_NOERROR, .dataBlocks = 11},
    {.name = "terminal_eot_gives_55_and_the_pc_still_sends_its_eot",
        .script = eotForTheFirstBlock,
        .code = Er_EOT,
        .dataBlocks = 1,
        .endsWithEot = true},
    // The call, then one request to repeat; the block again: the answer to
    // an ENQ proves nothing.
    {.name = "ack_with_another_id_is_ignored_and_the_reply_asked_again",
        .script = foreignAckForTheFirstBlock,
        .code = Er_NOERROR,
        .dataBlocks = 3,
        .enqs = 2},
    {.name = "block_lost_on_the_line_is_sent_again_after_the_enquiry",
        .script = loseTheSecondBlockOnce,
        .code = Er_NOERROR,
        .enqs = 2,
        .stored = {"00001AAAAA", "00002BBBBB"}},
    {.name = "terminal_answering_every_enquiry_with_ack_but_never_the_block_gives_54",
        .script = ackEnquiriesButNeverABlock,
        .code = Er_SNDNAK,
        .dataBlocks = 10,
        .endsWithEot = true},
    // ENQ, header, EOT: no ENQ while the terminal is busy.
    {.name = "wait_reply_then_silence_gives_52_after_sixty_seconds_without_enq",
        .script = waitAfterTheHeaderThenSilence,
        .code = Er_SNDTIMEOUT,
        .writes = 3,
        .endsWithEot = true,
        .minSeconds = 60.0},
    {.name = "final_ack_with_another_id_repeats_eot_until_52",
        .script = foreignAckForEveryEot,
        .code = Er_SNDTIMEOUT,
        .eots = 60},
    {.name = "reply_cut_after_dle_is_asked_again_and_read_from_its_dle",
        .script = firstReplyCutAfterDle,
        .code = Er_NOERROR,
        .terminalIdAt = 2},
    {.name = "abort_while_waiting_sends_eot_and_gives_90",
        .script = abortWhileTheFirstBlockWaits,
        .code = Er_ABORT,
        .dataBlocks = 1,
        .endsWithEot = true},
    {.name = "block_from_the_terminal_while_waiting_is_skipped",
        .script = blockFromTheTerminalAfterTheHeader,
        .code = Er_NOERROR,
        .dataBlocks = 2},
};

class ScriptedTerminal : public SendMachine, public testing::WithParamInterface<ScriptCase> { };

TEST_P(ScriptedTerminal, EndsAsTheScriptDemands)
{
    const ScriptCase &c = GetParam();
    TerminalState state{.abortCode = &abortCode};
    answer(c.script(state));
    EXPECT_EQ(run(), c.code);
    const auto w = written();
    ASSERT_FALSE(w.empty());
    int headers = 0;
    for (const auto &one : w)
        headers += one.kind == Written::Kind::Header;
    if (c.headers) {
        EXPECT_EQ(headers, *c.headers);
    }
    if (c.dataBlocks) {
        EXPECT_EQ(dataBlocks(), *c.dataBlocks);
    }
    if (c.enqs) {
        EXPECT_EQ(countControls(link, ENQ), *c.enqs);
    }
    if (c.eots) {
        EXPECT_EQ(countControls(link, EOT), *c.eots);
    }
    if (c.writes) {
        ASSERT_EQ(w.size(), *c.writes);
    }
    if (c.endsWithEot) {
        EXPECT_EQ(w.back().kind, Written::Kind::Control);
        EXPECT_EQ(w.back().code, EOT);
    }
    if (c.minSeconds > 0) {
        EXPECT_GE(clock.seconds(), c.minSeconds);
    }
    if (c.terminalIdAt) {
        ASSERT_GT(w.size(), *c.terminalIdAt);
        EXPECT_EQ(w[*c.terminalIdAt].id, kTerminal);
    }
    if (!c.stored.empty()) {
        EXPECT_EQ(state.stored, c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedTerminal, testing::ValuesIn(kScriptCases),
    [](const auto &row) { return std::string(row.param.name); });

struct SilenceCase {
    const char *name;
    unsigned timeoutSeconds;
    int enqs;
};

class SilentTerminal : public SendMachine, public testing::WithParamInterface<SilenceCase> { };

TEST_P(SilentTerminal, CallsTwiceTheTimeOutThenGivesUpWith52)
{
    settings.timeoutSeconds = GetParam().timeoutSeconds;
    EXPECT_EQ(run(), Er_SNDTIMEOUT);
    EXPECT_EQ(countControls(link, ENQ), GetParam().enqs);
    EXPECT_EQ(written().back().code, EOT);
    EXPECT_EQ(countControls(link, EOT), 1);
    // ENQ every half second: the last ENQ went out (enqs - 1) * 0.5 s in.
    EXPECT_GE(clock.seconds(), 0.5 * GetParam().enqs);
}

const SilenceCase kSilenceCases[] = {{"timeout_1s", 1, 2}, {"timeout_5s", 5, 10}, {"default_30s", 30, 60}};
INSTANTIATE_TEST_SUITE_P(Cases, SilentTerminal, testing::ValuesIn(kSilenceCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(SendMachine, TimeOutZeroCallsUntilAborted)
{
    settings.timeoutSeconds = 0;
    link.onWrite([this](MemoryLink &, const std::vector<std::uint8_t> &) {
        if (countControls(link, ENQ) == 200)
            abortCode = 90;
    });
    EXPECT_EQ(run(), Er_ABORT);
    EXPECT_EQ(countControls(link, ENQ), 200);
    EXPECT_EQ(written().back().code, EOT);
}

TEST_F(SendMachine, MalformedFixedRecordGives76AfterEot)
{
    settings.fixedLength = true;
    writeFile("AAAAA\r\nBBBBBB\r\n");
    answer();
    EXPECT_EQ(run(), Er_RECFORMAT);
    EXPECT_EQ(dataBlocks(), 1);
    EXPECT_EQ(written().back().code, EOT);
}

TEST_F(SendMachine, MissingFileGives1WithoutAByte)
{
    settings.name = "NOFILE";
    answer();
    EXPECT_EQ(run(), Er_NOFILE);
    EXPECT_TRUE(link.writes().empty());
}

TEST_F(SendMachine, MoreThan32767RecordsGives3WithoutAByte)
{
    std::string content;
    content.reserve(32768 * 7);
    for (int i = 0; i < 32768; ++i)
        content += "AAAAA\r\n";
    writeFile(content);
    answer();
    EXPECT_EQ(run(), Er_RECORDS);
    EXPECT_TRUE(link.writes().empty());
}

} // namespace
} // namespace zumo::test
