#include "machine_fixture.h"
#include "protocol/send_machine.h"
#include "result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zumo::test {
namespace {

using namespace zumo::protocol;
using namespace zumo::engine;
namespace fs = std::filesystem;

const TerminalId kTerminal{0x01, 0x02};

class SendMachine : public testing::Test, public MachineFixture {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("zumo-send-" + std::to_string(::getpid()) + "-" +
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

    void writeFile(const std::string &content)
    {
        std::ofstream(dir / "DATA.TXT", std::ios::binary) << content;
    }

    int run()
    {
        auto ctx = context();
        return download(ctx);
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

TEST_F(SendMachine, TenNaksForTheHeaderGive54AfterTenSends)
{
    answer([](MemoryLink &l, const Written &w) {
        if (w.kind != Written::Kind::Header)
            return false;
        l.feed(control(NAK, kTerminal));
        return true;
    });
    EXPECT_EQ(run(), Er_SNDNAK);
    int headers = 0;
    for (const auto &w : written())
        headers += w.kind == Written::Kind::Header;
    EXPECT_EQ(headers, 10);
    EXPECT_EQ(written().back().code, EOT);
}

TEST_F(SendMachine, NineNaksThenAckGoesOn)
{
    int naks = 0;
    answer([&naks](MemoryLink &l, const Written &w) {
        if (w.kind != Written::Kind::Data || naks == 9)
            return false;
        ++naks;
        l.feed(control(NAK, kTerminal));
        return true;
    });
    EXPECT_EQ(run(), Er_NOERROR);
    EXPECT_EQ(dataBlocks(), 11);
}

TEST_F(SendMachine, TerminalEotGives55AndThePcStillSendsItsEot)
{
    answer([](MemoryLink &l, const Written &w) {
        if (w.kind != Written::Kind::Data)
            return false;
        l.feed(control(EOT, kTerminal));
        return true;
    });
    EXPECT_EQ(run(), Er_EOT);
    const auto w = written();
    EXPECT_EQ(w.back().kind, Written::Kind::Control);
    EXPECT_EQ(w.back().code, EOT);
    EXPECT_EQ(dataBlocks(), 1);
}

TEST_F(SendMachine, AckWithAnotherIdIsIgnoredAndTheReplyAskedAgain)
{
    bool fooled = false;
    answer([&fooled](MemoryLink &l, const Written &w) {
        if (w.kind == Written::Kind::Data && !fooled) {
            fooled = true;
            l.feed(control(ACK, {0x09, 0x09}));
            return true;
        }
        return false;
    });
    EXPECT_EQ(run(), Er_NOERROR);
    EXPECT_EQ(countControls(link, ENQ), 2); // the call, then one request to repeat
    EXPECT_EQ(dataBlocks(), 3);             // the block again: the answer to an ENQ proves nothing
}

// The ID comes from the call's ACK, which has no check. A damaged ID shows
// in the terminal's replies to the header; after two in a row under the same
// other ID the header goes again under that ID, at most ten times, and only
// before a reply with the ID was accepted. One damaged reply changes nothing.
TEST_F(SendMachine, DamagedIdInTheCallsAnswerIsTakenFromTheTerminalsReplies)
{
    struct Case {
        const char *name;
        TerminalId answered;   // the ID in the call's ACK as the PC reads it
        bool damagedFirstReply; // the first reply to the header reads as another ID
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

TEST_F(SendMachine, BlockLostOnTheLineIsSentAgainAfterTheEnquiry)
{
    // The terminal never sees block 2; asked with ENQ it repeats its last
    // reply, the ACK of block 1. Taking that ACK would lose record 2.
    bool lost = false;
    std::vector<std::string> stored;
    answer([&](MemoryLink &l, const Written &w) {
        if (w.kind == Written::Kind::Data) {
            const std::string body(w.body.begin(), w.body.end());
            if (body.rfind("00002", 0) == 0 && !lost) {
                lost = true;
                return true; // nothing arrives, nothing is answered
            }
            if (stored.empty() || stored.back() != body)
                stored.push_back(body);
        }
        (void)l;
        return false;
    });
    EXPECT_EQ(run(), Er_NOERROR);
    EXPECT_EQ(stored, (std::vector<std::string>{"00001AAAAA", "00002BBBBB"}));
    EXPECT_EQ(countControls(link, ENQ), 2);
}

TEST_F(SendMachine, TerminalAnsweringEveryEnquiryWithAckButNeverTheBlockGives54)
{
    answer([](MemoryLink &, const Written &w) { return w.kind == Written::Kind::Data; });
    EXPECT_EQ(run(), Er_SNDNAK);
    EXPECT_EQ(dataBlocks(), 10);
    EXPECT_EQ(written().back().code, EOT);
}

struct SilenceCase {
    const char *name;
    unsigned timeoutSeconds;
    int enqs;
};

class SilentTerminal : public SendMachine, public testing::WithParamInterface<SilenceCase> {};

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

TEST_F(SendMachine, WaitReplyThenSilenceGives52AfterSixtySecondsWithoutEnq)
{
    answer([](MemoryLink &l, const Written &w) {
        if (w.kind == Written::Kind::Header) {
            l.feed(control(WAIT, kTerminal));
            return true;
        }
        return w.kind == Written::Kind::Control && w.code == EOT; // silent from here
    });
    EXPECT_EQ(run(), Er_SNDTIMEOUT);
    const auto w = written();
    ASSERT_EQ(w.size(), 3u); // ENQ, header, EOT: no ENQ while the terminal is busy
    EXPECT_EQ(w[2].code, EOT);
    EXPECT_GE(clock.seconds(), 60.0);
}

TEST_F(SendMachine, FinalAckWithAnotherIdRepeatsEotUntil52)
{
    answer([](MemoryLink &l, const Written &w) {
        if (w.kind == Written::Kind::Control && w.code == EOT) {
            l.feed(control(ACK, {0x07, 0x07}));
            return true;
        }
        return false;
    });
    EXPECT_EQ(run(), Er_SNDTIMEOUT);
    EXPECT_EQ(countControls(link, EOT), 60);
}

TEST_F(SendMachine, ReplyCutAfterDleIsAskedAgainAndReadFromItsDle)
{
    int enqs = 0;
    answer([&enqs](MemoryLink &l, const Written &w) {
        if (w.kind == Written::Kind::Control && w.code == ENQ && ++enqs == 1) {
            l.feed({DLE, ACK}); // the ID never comes
            return true;
        }
        return false;
    });
    EXPECT_EQ(run(), Er_NOERROR);
    EXPECT_EQ(written()[2].id, kTerminal);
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

TEST_F(SendMachine, AbortWhileWaitingSendsEotAndGives90)
{
    answer([this](MemoryLink &, const Written &w) {
        if (w.kind == Written::Kind::Data) {
            abortCode = 90;
            return true;
        }
        return false;
    });
    EXPECT_EQ(run(), Er_ABORT);
    EXPECT_EQ(written().back().code, EOT);
    EXPECT_EQ(dataBlocks(), 1);
}

TEST_F(SendMachine, BlockFromTheTerminalWhileWaitingIsSkipped)
{
    answer([](MemoryLink &l, const Written &w) {
        if (w.kind != Written::Kind::Header)
            return false;
        l.feed({DLE, STX, 0x01, 0x02, '0', DLE, ACK, DLE, ETX, 0x11, 0x22});
        l.feed(control(ACK, kTerminal));
        return true;
    });
    EXPECT_EQ(run(), Er_NOERROR);
    EXPECT_EQ(dataBlocks(), 2);
}

} // namespace
} // namespace zumo::test
