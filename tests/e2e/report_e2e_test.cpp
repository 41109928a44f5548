// GetZumoRunReport after real runs against norvisim: what the engine counted
// on the line agrees with what the terminal saw.
#include "engine_fixture.h"
#include "result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace zumo::test {
namespace {

using namespace zumo::core;
namespace fs = std::filesystem;

ZumoRunReport lastReport()
{
    ZumoRunReport r;
    std::memset(&r, 0xAB, sizeof r); // nothing may stay unset
    EXPECT_EQ(GetZumoRunReport(&r, sizeof r), 0);
    return r;
}

// norvisim's closing trace line: "line in N out M".
struct LineBytes {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
};

LineBytes terminalLineBytes(const NorvisimProcess &sim)
{
    LineBytes bytes;
    for (const std::string &line : sim.trace())
        if (std::sscanf(line.c_str(), "line in %lu out %lu", &bytes.in, &bytes.out) == 2)
            return bytes;
    ADD_FAILURE() << "norvisim wrote no line totals";
    return bytes;
}

std::string records(int count, const std::string &record)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += record + "\r\n";
    return text;
}

// A clean line: nothing refused, no wait ran out, every byte the PC wrote
// the terminal read, and the PC read what the terminal wrote except for
// repeated calls (4 bytes each) that the PC drops unread: the port discards
// its input when it opens and before every write.
void expectCleanLine(const ZumoRunReport &r, const LineBytes &line, int repeatedCalls)
{
    EXPECT_EQ(r.refusals_sent, 0u);
    EXPECT_EQ(r.refusals_received, 0u);
    EXPECT_EQ(r.timeouts, 0u);
    EXPECT_EQ(r.bytes_sent, line.in);
    EXPECT_LE(r.bytes_received, line.out);
    EXPECT_GE(r.bytes_received + 4u * static_cast<unsigned>(repeatedCalls), line.out);
}

class RunReportTest : public EngineRun { };

TEST_F(RunReportTest, CleanSendCountsEveryBlockAndByteTheTerminalSaw)
{
    writeFile(dir() / "DATA.TXT", records(3, "ABCDE"));
    startReceivingTerminal();
    ASSERT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    ASSERT_EQ(terminalExit(), 0);
    const ZumoRunReport r = lastReport();
    const LineBytes line = terminalLineBytes(terminal());

    EXPECT_EQ(r.result, Er_NOERROR);
    EXPECT_EQ(r.direction, 1);
    EXPECT_STREQ(r.pc_file, (dir() / "DATA.TXT").c_str());
    EXPECT_STREQ(r.terminal_name, "DATA.TXT");
    EXPECT_EQ(r.records, 3u);
    EXPECT_EQ(r.blocks_sent, 4u) << "the header and three records, none repeated";
    EXPECT_EQ(r.blocks_received, 0u);
    EXPECT_EQ(r.enquiries, static_cast<std::uint32_t>(terminal().count("rx ENQ")));
    expectCleanLine(r, line, terminal().count("rx ENQ") - 1); // each call is answered
    EXPECT_GT(r.seconds, 0.0);
    EXPECT_STREQ(r.port_device, terminal().linkPath().c_str());
    EXPECT_EQ(r.port_errno, 0);
}

TEST_F(RunReportTest, CleanReceiveCountsEveryBlockAndByteTheTerminalSent)
{
    fs::create_directories(dir() / "t");
    fs::create_directories(dir() / "pc");
    writeFile(dir() / "t" / "DATA.TXT", records(5, "AAAAABBBBB"));
    startSendingTerminal((dir() / "t" / "DATA.TXT").string(), {"--fields", "5,5"});
    ASSERT_EQ(exec("+p1 +R " + quoted(dir() / "pc" / "(file)")), Er_NOERROR);
    ASSERT_EQ(terminalExit(), 0);
    const ZumoRunReport r = lastReport();
    const LineBytes line = terminalLineBytes(terminal());

    EXPECT_EQ(r.result, Er_NOERROR);
    EXPECT_EQ(r.direction, 2);
    EXPECT_STREQ(r.pc_file, (dir() / "pc" / "DATA.TXT").c_str()) << "the name the terminal gave";
    EXPECT_STREQ(r.terminal_name, "DATA.TXT");
    EXPECT_EQ(r.records, 5u);
    EXPECT_EQ(r.blocks_received, 6u) << "the header and five records, none repeated";
    EXPECT_EQ(r.blocks_sent, 0u);
    EXPECT_EQ(r.enquiries, 0u) << "the terminal calls when it sends";
    expectCleanLine(r, line, terminal().count("tx ENQ") - 1);
}

// A terminal that refuses block 2 three times: the PC counts the NAKs it
// got and sends the block again each time.
TEST_F(RunReportTest, RefusedBlockShowsTheNaksAndTheRepeats)
{
    writeFile(dir() / "DATA.TXT", records(3, "ABCDE"));
    startReceivingTerminal({"--nak-block", "2:3"});
    ASSERT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    ASSERT_EQ(terminalExit(), 0);
    const ZumoRunReport r = lastReport();
    EXPECT_EQ(r.refusals_received, 3u);
    EXPECT_EQ(r.refusals_received, static_cast<std::uint32_t>(terminal().count("tx NAK")));
    EXPECT_EQ(r.blocks_sent, 4u + 3u);
    EXPECT_EQ(r.records, 3u);
    EXPECT_EQ(r.refusals_sent, 0u);
}

// Damaged bytes on the line: blocks that arrive with a bad check are refused
// by the PC, and the transfer still completes.
TEST_F(RunReportTest, CorruptLineShowsTheRefusalsThePcSent)
{
    fs::create_directories(dir() / "t");
    fs::create_directories(dir() / "pc");
    const std::string content = records(40, "0123456789ABCDEFGHIJ");
    writeFile(dir() / "t" / "DATA.TXT", content);
    startSendingTerminal((dir() / "t" / "DATA.TXT").string(), {"--fields", "20", "--corrupt", "0.004", "--seed", "11"});
    ASSERT_EQ(exec("+p1 +R " + quoted(dir() / "pc" / "DATA.TXT")), Er_NOERROR);
    terminalExit();
    const ZumoRunReport r = lastReport();
    EXPECT_EQ(readFile(dir() / "pc" / "DATA.TXT"), content);
    EXPECT_EQ(r.records, 40u);
    EXPECT_GE(r.refusals_sent, 1u);
    // A NAK may itself be damaged on its way, so the terminal sees at most as many.
    EXPECT_LE(static_cast<std::uint32_t>(terminal().count("rx NAK")), r.refusals_sent);
    EXPECT_GE(r.blocks_received, 41u);
}

// Nobody answers: every wait for a reply runs out, and each but the last
// sends the enquiry again.
TEST_F(RunReportTest, SilentTerminalShowsTimeoutsAndEnquiries)
{
    writeFile(dir() / "DATA.TXT", records(1, "ABCDE"));
    startReceivingTerminal({"--silent"});
    ASSERT_EQ(exec("+p1 +L1 +F5 " + quoted(dir() / "DATA.TXT")), Er_SNDTIMEOUT);
    terminalExit();
    const ZumoRunReport r = lastReport();
    EXPECT_EQ(r.result, Er_SNDTIMEOUT);
    EXPECT_EQ(r.enquiries, static_cast<std::uint32_t>(terminal().count("rx ENQ")));
    EXPECT_GE(r.enquiries, 2u);
    EXPECT_EQ(r.timeouts, r.enquiries);
    EXPECT_EQ(r.blocks_sent, 0u);
    EXPECT_EQ(r.records, 0u);
    EXPECT_EQ(r.bytes_received, 0u);
}

TEST_F(RunReportTest, MissingPortShowsTheDeviceAndItsErrno)
{
    writeFile(dir() / "DATA.TXT", records(1, "ABCDE"));
    const std::string device = (dir() / "no-such-tty").string();
    ScopedEnv port("ZUMO_COM7", device);
    ASSERT_EQ(exec("+p7 +F5 " + quoted(dir() / "DATA.TXT")), Er_COMOPEN);
    const ZumoRunReport r = lastReport();
    EXPECT_EQ(r.result, Er_COMOPEN);
    EXPECT_EQ(r.direction, 1);
    EXPECT_STREQ(r.pc_file, (dir() / "DATA.TXT").c_str());
    EXPECT_STREQ(r.port_device, device.c_str());
    EXPECT_EQ(r.port_errno, ENOENT);
    EXPECT_EQ(r.port_number, 7);
    EXPECT_EQ(r.bytes_sent, 0u);
}

// A new run starts from nothing, even one that fails in its options.
TEST_F(RunReportTest, EveryRunStartsAFreshReport)
{
    writeFile(dir() / "DATA.TXT", records(2, "ABCDE"));
    startReceivingTerminal();
    ASSERT_EQ(exec("+p1 +F5 " + quoted(dir() / "DATA.TXT")), Er_NOERROR);
    ASSERT_EQ(lastReport().records, 2u);

    ASSERT_EQ(exec("+Z DATA.TXT"), Er_OPTION);
    const ZumoRunReport r = lastReport();
    EXPECT_EQ(r.result, Er_OPTION);
    EXPECT_EQ(r.direction, 0);
    EXPECT_STREQ(r.pc_file, "");
    EXPECT_STREQ(r.terminal_name, "");
    EXPECT_EQ(r.records + r.blocks_sent + r.blocks_received + r.enquiries + r.timeouts, 0u);
    EXPECT_EQ(r.bytes_sent + r.bytes_received, 0u);
    EXPECT_STREQ(r.port_device, "");
    EXPECT_EQ(r.port_errno, 0);
    EXPECT_EQ(r.port_number, 0);
}

TEST(RunReportEntry, NullIsRefusedAndAShortStructGetsOnlyItsPart)
{
    EXPECT_EQ(GetZumoRunReport(nullptr, sizeof(ZumoRunReport)), -1);
    char options[] = "+Z X.TXT";
    char buffer[100] = {};
    ASSERT_EQ(ExecZumo(nullptr, options, buffer), Er_OPTION);

    ZumoRunReport r;
    std::memset(&r, 0xAB, sizeof r);
    ASSERT_EQ(GetZumoRunReport(&r, offsetof(ZumoRunReport, pc_file)), 0);
    EXPECT_EQ(r.result, Er_OPTION);
    EXPECT_EQ(r.direction, 0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&r);
    for (std::size_t i = offsetof(ZumoRunReport, pc_file); i < sizeof r; ++i)
        ASSERT_EQ(bytes[i], 0xAB) << "byte " << i << " lies beyond the size given";
}

// A caller built before the cut-line count and the reason keeps working:
// it gets its own fields, the newer ones are never written into its struct.
// A current caller reads the reason.
TEST(RunReportEntry, OlderCallerGetsItsFieldsAndANewerOneTheReason)
{
    char options[] = "+p100 X.TXT";
    char buffer[100] = {};
    ASSERT_EQ(ExecZumo(nullptr, options, buffer), Er_OPTION);

    ZumoRunReport older;
    std::memset(&older, 0xAB, sizeof older);
    ASSERT_EQ(GetZumoRunReport(&older, offsetof(ZumoRunReport, lines_cut)), 0);
    EXPECT_EQ(older.result, Er_OPTION);
    EXPECT_EQ(older.port_errno, 0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&older);
    for (std::size_t i = offsetof(ZumoRunReport, lines_cut); i < sizeof older; ++i)
        ASSERT_EQ(bytes[i], 0xAB) << "byte " << i << " lies beyond the size given";

    ZumoRunReport current{};
    ASSERT_EQ(GetZumoRunReport(&current, sizeof current), 0);
    EXPECT_STREQ(current.reason, "\"+p100\": the port number must be 1-99");
    EXPECT_EQ(current.lines_cut, 0u);
}

// The library exports its four C entries and no other function.
TEST(EngineEntries, OnlyTheFourEntriesAreExported)
{
    const ChildResult nm =
        runChild({.argv = {ZUMO_NM, "-D", "--defined-only", ZUMO_ENGINE_PATH}, .err = ChildStream::Inherit},
            std::chrono::seconds(30));
    ASSERT_EQ(nm.exitCode, 0);
    std::set<std::string> functions;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name) || (type != "T" && type != "W" && type != "i"))
            continue;
        // An unoptimised build keeps weak copies of other libraries' inline
        // functions (Qt, the C++ library) visible; they are no entry of ours.
        const bool foreignInline = type == "W" && name.rfind("_Z", 0) == 0 && name.find("4zumo") == std::string::npos;
        if (!foreignInline)
            functions.insert(name);
    }
    EXPECT_EQ(functions, (std::set<std::string>{"AbortZumo", "ExecZumo", "GetZumoDllVersion", "GetZumoRunReport"}));
}

} // namespace
} // namespace zumo::test
