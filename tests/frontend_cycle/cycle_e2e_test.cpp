// Cycle mode end to end: the real engine against norvisim terminals on
// pseudo-terminals, in the test process and as the real program.
#include "child_process.h"
#include "cycle_fixture.h"
#include "message_lookup.h"

#include <chrono>

namespace dalvex::test {
namespace {

using namespace std::chrono_literals;

struct ExchangeCase {
    const char *name;
    bool terminalSends; // a terminal on port 2 serves the receive line
    std::string status; // what the terminal receives in OKVSE.DAT
};

void PrintTo(const ExchangeCase &c, std::ostream *os) { *os << c.name; }

class CycleExchange : public CycleTest, public ::testing::WithParamInterface<ExchangeCase> { };

// Send the work, receive the results, let a program look at them, send the
// outcome: the terminal's "OKVSE.DAT" tells whether everything went well.
TEST_P(CycleExchange, TerminalReceivesTheCycleOutcome)
{
    const ExchangeCase &c = GetParam();
    writeFile(home() / "ZAL.DAT", "AAAAA\r\nBBBBB\r\n");
    writeProgram(home() / "bin" / "look.sh", "looked.txt");
    NorvisimProcess &receiver =
        startTerminal({"--receive", terminalDir().string(), "--transfers", "2", "--timeout", "20"}, 1);
    const fs::path results = home() / "results.txt";
    writeFile(results, "DDDDDEEEEE\r\n");
    if (c.terminalSends)
        startTerminal({"--send", results.string(), "--name", "DATA.TXT", "--fields", "5,5", "--timeout", "20"}, 2);
    else
        setEnv("ZUMO_COM2", (home() / "no-such-port").string());
    writeFile(home() / "C.KRG",
        "W;0;ZAL.DAT;+F5\r\n"
        "R;0;DATA.TXT;+p2\r\n"
        "X;bin\\;look.sh;NOTHING.FLG\r\n"
        "W;0;OKVSE.DAT;+F2\r\n");
    CycleForm form;
    EXPECT_EQ(load(form, QStringLiteral("C.KRG 0")), c.terminalSends ? 0 : 1);
    EXPECT_EQ(receiver.waitExit(20s), 0);
    EXPECT_EQ(readFile(terminalDir() / "ZAL.DAT"), "AAAAA\r\nBBBBB\r\n");
    EXPECT_EQ(readFile(terminalDir() / "OKVSE.DAT"), c.status);
    EXPECT_EQ(readFile(home() / "OKVSE.DAT"), c.status);
    EXPECT_EQ(fs::exists(home() / "DATA.TXT"), c.terminalSends);
}

const ExchangeCase kExchangeCases[] = {
    {"everything_received", true, "OK\r\n"},
    {"receive_failed", false, "NE\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CycleExchange, ::testing::ValuesIn(kExchangeCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(CycleTest, ProgramRunsTheCycleFromItsCommandLineAndEnds)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    writeFile(home() / "C.KRG", "W;0;ONE.DAT;+F5\r\n");
    NorvisimProcess &terminal =
        startTerminal({"--receive", terminalDir().string(), "--transfers", "1", "--timeout", "20"}, 1);

    const zumo::test::ChildResult program = zumo::test::runChild(
        {.argv = {DALVEX_PATH, "C.KRG", "0"},
            .environment = zumo::test::ChildEnvironment::inherited() // the fixture's variables included
                               .set("QT_QPA_PLATFORM", "offscreen")},
        30s);
    EXPECT_EQ(program.exitCode, 0) << program.errors;
    EXPECT_EQ(terminal.waitExit(10s), 0);
    EXPECT_EQ(readFile(terminalDir() / "ONE.DAT"), "12345\r\n");
    EXPECT_EQ(readFile(home() / "tmp.VEN"), "ONE.DAT;+F5\r\n");
    EXPECT_TRUE(logged(resultHeadingText(0)));
}

} // namespace
} // namespace dalvex::test
