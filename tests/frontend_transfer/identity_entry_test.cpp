// Identity entry of the transfer runs: items 3 and 4 of the command line,
// and the input box that reads standard input in batch mode.
#include "transfer_fixture.h"

#include <fcntl.h>
#include <unistd.h>

namespace dalvex::test {
namespace {

// Standard input from `text` for one scope.
class ScopedStdin {
public:
    // Descriptor 0 is saved with dup and then pointed at the written file; the file's own
    // descriptor is closed after dup2 because descriptor 0 keeps the file open.
    ScopedStdin(const fs::path &file, const std::string &text)
    {
        writeFile(file, text);
        m_saved = ::dup(STDIN_FILENO);
        const int fd = ::open(file.c_str(), O_RDONLY);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    // Restores the saved descriptor 0 and closes the spare copy, so later tests read the process's
    // own standard input again.
    ~ScopedStdin()
    {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }
    // A copy would restore and close the same saved descriptor twice.
    ScopedStdin(const ScopedStdin &) = delete;
    ScopedStdin &operator=(const ScopedStdin &) = delete;

private:
    int m_saved = -1;
};

// messages21 is how often "VNOS PODATKOV 21" appears in the log, message20 whether "VNOS PODATKOV
// 20" appears at all, and portOverride the expected override text, "" for none.
struct IdentityCase {
    const char *name;
    const char *commandLine;
    const char *stdinText;
    const char *identity; // "" when the run ended without one
    const char *portOverride;
    int messages21;
    bool message20;
};

void PrintTo(const IdentityCase &c, std::ostream *os) { *os << c.name; }

class IdentityEntry : public TransferTest, public ::testing::WithParamInterface<IdentityCase> { };

TEST_P(IdentityEntry, TakesCommandLineOrAsks)
{
    const IdentityCase &c = GetParam();
    // An empty list means no transfer is tried, so only the identity handling is exercised.
    writeFile(home() / "E.VEN", ""); // the run needs no terminal
    ScopedStdin input(home() / "answers.txt", c.stdinText);
    TransferForm form;
    const int exitCode = load(form, QString::fromUtf8(c.commandLine));
    const std::string text = log();
    EXPECT_EQ(form.runState().idEntered.toStdString(), c.identity);
    EXPECT_EQ(form.runState().portOverride.toStdString(), c.portOverride);
    EXPECT_EQ(occurrences(text, "VNOS PODATKOV 21"), c.messages21);
    EXPECT_EQ(text.find("VNOS PODATKOV 20") != std::string::npos, c.message20);
    // A run that showed message 21 and then got an identity still exits with 1; the identity
    // becomes a subdirectory of home that the run creates.
    if (*c.identity) {
        EXPECT_EQ(exitCode, c.messages21 > 0 ? 1 : 0);
        EXPECT_EQ(form.runState().workDirSend, homeText() + QString::fromUtf8(c.identity) + QLatin1Char('/'));
        EXPECT_TRUE(fs::is_directory(home() / c.identity));
    } else {
        EXPECT_EQ(exitCode, 1);
    }
}

// A COM item becomes the port override, and any other item becomes the identity in upper case:
// "E.VEN 2 COM3 xy9" gives COM3 and XY9. Of two identity items the later wins (CD34), and a run
// with no identity item reads standard input, where end of input gives message 20 and no identity.
const IdentityCase kIdentityCases[] = {
    {"item3_lower_case", "E.VEN 2 ab12", "", "AB12", "", 0, false},
    {"item4_wins", "E.VEN 2 ab12 cd34", "", "CD34", "", 0, false},
    {"port_then_identity", "E.VEN 2 COM3 xy9", "", "XY9", "COM3", 0, false},
    {"identity_then_port", "E.VEN 2 xy9 com2", "", "XY9", "COM2", 0, false},
    {"hyphen_in_item_ends_the_run", "E.VEN 2 a-b", "ok1\n", "", "", 1, false},
    {"port_only_asks", "E.VEN 2 COM3", "k7\n", "K7", "COM3", 0, false},
    {"asked_hyphen_refused_then_asked_again", "E.VEN 2 COM3", "a-b\r\nok7\r\n", "OK7", "COM3", 1, false},
    {"asked_end_of_input_is_empty", "E.VEN 2 COM3", "", "", "", 0, true},
    {"two_items_ask", "E.VEN 2", "z9\n", "Z9", "", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Items, IdentityEntry, ::testing::ValuesIn(kIdentityCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TransferTest, IdentityFromStoredSettingsIsAskedForInBatchMode)
{
    // With sID stored the run reads the identity from standard input even on a two-item command
    // line; "r2d2" is upper-cased and, for a ".NOT" list, becomes the receive directory.
    store({{"sID", "1"}});
    writeFile(home() / "E.NOT", "");
    ScopedStdin input(home() / "answers.txt", "r2d2\n");
    TransferForm form;
    EXPECT_EQ(load(form, QStringLiteral("E.NOT 0")), 0);
    EXPECT_EQ(form.runState().idEntered, QStringLiteral("R2D2"));
    EXPECT_EQ(form.runState().workDirReceive, homeText() + QStringLiteral("R2D2/"));
}

} // namespace
} // namespace dalvex::test
