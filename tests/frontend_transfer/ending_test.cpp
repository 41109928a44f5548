// Ending the program during a receive: closing the main window, SIGTERM,
// SIGHUP and SIGINT abort the transfer and let the engine finish the abort before the
// program ends. The terminal sends two of three records and then falls
// silent, so the transfer is certainly running when the end is asked for.
#include "transfer_fixture.h"

#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <ostream>
#include <system_error>

#include <unistd.h>

namespace dalvex::test {
namespace {

enum class Ending { CloseWindow, Sigterm, Sighup, Sigint };

struct EndingCase {
    const char *name;
    Ending ending;
};
void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

const EndingCase kEndingCases[] = {
    {"window_closed", Ending::CloseWindow},
    {"sigterm", Ending::Sigterm},
    {"sighup", Ending::Sighup},
    {"sigint", Ending::Sigint},
};

// Descriptors of this process that lead to `device`.
int descriptorsOn(const fs::path &device)
{
    int count = 0;
    for (const fs::directory_entry &fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error) == device)
            ++count;
    }
    return count;
}

class EndDuringReceive : public TransferTest, public ::testing::WithParamInterface<EndingCase> { };

TEST_P(EndDuringReceive, AbortsSendsEotAndLeavesNothingBehind)
{
    const fs::path sent = terminalDir() / "DATA.TXT";
    writeFile(sent, "AAAAA\r\nBBBBB\r\nCCCCC\r\n");
    writeFile(home() / "DATA.TXT", "old\r\n");
    NorvisimProcess &sim =
        startTerminal({"--send", sent.string(), "--fields", "5", "--stop-after", "2", "--timeout", "20"});
    const fs::path device = fs::canonical(sim.linkPath());

    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("DATA.TXT"));
    form.TextOptions->setText(QStringLiteral("+F5"));

    // Header and two records acknowledged: the PC waits for the third.
    bool asked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (asked || sim.count("rx ACK") < 3)
            return;
        asked = true;
        switch (GetParam().ending) {
        case Ending::CloseWindow: form.close(); break;
        case Ending::Sigterm: ::kill(::getpid(), SIGTERM); break;
        case Ending::Sighup: ::kill(::getpid(), SIGHUP); break;
        case Ending::Sigint: ::kill(::getpid(), SIGINT); break;
        }
    });
    poll.start(10);

    EXPECT_EQ(command([&] { form.CommandUpload_Click(); }), 1);
    poll.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(descriptorsOn(device), 0) << "the port is still open";
    EXPECT_NE(log().find("Uporabnik je prekinil prenos! (90)"), std::string::npos) << log();

    sim.waitExit(std::chrono::seconds(20));
    EXPECT_GE(sim.count("rx EOT"), 1);
    EXPECT_EQ(readFile(home() / "DATA.TXT"), "old\r\n");
    for (const fs::directory_entry &entry : fs::directory_iterator(home()))
        EXPECT_NE(entry.path().filename().string().rfind(".zumo-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Ending, EndDuringReceive, ::testing::ValuesIn(kEndingCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test
