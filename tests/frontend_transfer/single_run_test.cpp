// Runs on the file named in the file-name field, the option string pieces
// (port override, ".FLD" extra options) and MakePath.
#include "engine_binding.h"
#include "message_lookup.h"
#include "option_string.h"
#include "transfer_fixture.h"

#include <QLineEdit>

#include <cerrno>
#include <unistd.h>

namespace dalvex::test {
namespace {

TEST_F(TransferTest, UploadOfADataFileTakesFieldLengthsFromItsFldFile)
{
    // x.fld is lower case yet serves X.DAT. It holds a "*" comment line, a "fields 7" line and a
    // "fields 10 5 3" line. The test expects the options built from the 10 5 3 line.
    writeFile(home() / "x.fld", "*   field definitions\r\nfields\t7\r\nfields\t10 5 3\r\n");
    const fs::path sent = terminalDir() / "X.DAT";
    writeFile(sent, "AAAAAAAAAABBBBBCCC\r\n");
    // The terminal sends X.DAT as records of fields 10, 5 and 3.
    NorvisimProcess &sim = startTerminal({"--send", sent.string(), "--fields", "10,5,3", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("X.DAT"));
    // Upload moves the file from the terminal into home, as the final check on home/X.DAT shows.
    EXPECT_EQ(command([&] { form.CommandUpload_Click(); }), -1);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    // The extra options keep their leading space, so they can be appended directly after the other
    // options.
    EXPECT_EQ(form.runState().extraOptions, QStringLiteral(" +F10,5,3"));
    EXPECT_NE(textLog(form).find("Parametri= +F10,5,3\n\n"), std::string::npos);
    EXPECT_NE(log().find(resultHeadingText(0)), std::string::npos);
    EXPECT_EQ(readFile(home() / "X.DAT"), "AAAAAAAAAABBBBBCCC\r\n");
}

TEST_F(TransferTest, SendOfOneFileReportsEngineAndPcName)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess &sim = startReceivingTerminal(1);
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    // The name is typed in lower case. The log shows ONE.DAT on the left and the typed one.dat on
    // the right.
    form.TextFileName->setText(QStringLiteral("one.dat"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(readFile(terminalDir() / "ONE.DAT"), "12345\r\n");
    EXPECT_NE(log().find("Datoteka: ONE.DAT -> one.dat"), std::string::npos);
}

// One row: which button is pressed, what the two fields hold, and what the log must show.
struct EmptyFieldCase {
    const char *name;
    bool upload;
    const char *fileName;
    const char *options;
    // An empty title means the row expects no message, so nothing is searched for.
    std::string message; // title in the log, or "" for none
    // True when the engine is called. The port then fails, but exactly one result display is still
    // logged.
    bool engineCalled;   // a result display follows
};

// Lets gtest print the row's name instead of its raw bytes.
void PrintTo(const EmptyFieldCase &c, std::ostream *os) { *os << c.name; }

class EmptyField : public TransferTest, public ::testing::WithParamInterface<EmptyFieldCase> { };

TEST_P(EmptyField, MessageOrTransfer)
{
    const EmptyFieldCase &c = GetParam();
    TransferForm form; // port 1 names no device: a transfer fails at once
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QString::fromUtf8(c.fileName));
    form.TextOptions->setText(QString::fromUtf8(c.options));
    EXPECT_EQ(command([&] { c.upload ? form.CommandUpload_Click() : form.CommandDownload_Click(); }), -1);
    if (!c.message.empty()) {
        EXPECT_NE(log().find(c.message), std::string::npos);
    }
    // Counting "RET PRIKAZ" separates the two outcomes: 1 when the engine ran, 0 when a message
    // stopped the press first.
    EXPECT_EQ(occurrences(log(), "RET PRIKAZ"), c.engineCalled ? 1 : 0);
}

// A send needs a name (message 6) and options (message 7). PD3, EX3 and fn3 (in any case) go
// without options, while PD4 is treated as a data file and still needs them. A receive needs a
// name (message 10) and options (message 11). A .DAT without a .fld file still counts as lacking
// options, while "(file)" and EX3 proceed.
const EmptyFieldCase kEmptyFieldCases[] = {
    {"send_no_file_name", false, "", "+F5", messageTitleText(6), false},
    {"send_no_options", false, "A.DAT", "", messageTitleText(7), false},
    {"send_program_without_options", false, "P.PD3", "", "", true},
    {"send_fn3_without_options", false, "P.fn3", "", "", true},
    {"send_ex3_without_options", false, "P.EX3", "", "", true},
    {"send_pd4_is_a_data_file", false, "P.PD4", "", messageTitleText(7), false},
    {"send_with_options", false, "A.DAT", "+F5", "", true},
    {"receive_no_file_name", true, "", "", messageTitleText(10), false},
    {"receive_no_options", true, "A.TXT", "", messageTitleText(11), false},
    {"receive_data_file_without_fld", true, "A.DAT", "", messageTitleText(11), false},
    {"receive_announced_name", true, "(file)", "", "", true},
    {"receive_ex3_without_options", true, "P.EX3", "", "", true},
    {"receive_pd4_is_a_data_file", true, "P.PD4", "", messageTitleText(11), false},
};

INSTANTIATE_TEST_SUITE_P(Fields, EmptyField, ::testing::ValuesIn(kEmptyFieldCases),
    [](const auto &row) { return std::string(row.param.name); });

// A missing list gets its own message per direction: message 8 for a send of a .VEN list, and
// message 12 for a receive of a .NOT list.
TEST_F(TransferTest, SendListNamedInTheFieldIsMissing)
{
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("NONE.VEN"));
    // The run ends; the program stays for the operator.
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    EXPECT_NE(log().find(messageTitleText(8)), std::string::npos);
    form.TextFileName->setText(QStringLiteral("NONE.NOT"));
    EXPECT_EQ(command([&] { form.CommandUpload_Click(); }), -1);
    EXPECT_NE(log().find(messageTitleText(12)), std::string::npos);
}

struct OverrideCase {
    const char *name;
    const char *portOptions;
    const char *override;
    const char *expected;
};

void PrintTo(const OverrideCase &c, std::ostream *os) { *os << c.name; }

class PortOverride : public TransferTest, public ::testing::WithParamInterface<OverrideCase> { };

TEST_P(PortOverride, RewritesThePortItemOnly)
{
    const QString options =
        withPortOverride(QString::fromUtf8(GetParam().portOptions), QString::fromUtf8(GetParam().override));
    EXPECT_EQ(options.toStdString(), GetParam().expected);
}

const OverrideCase kOverrideCases[] = {
    {"port1_to_com3", "+p1 +b9600 ", "COM3", "+p3 +b9600 "},
    {"two_digit_port", "+p12 +b115200 ", "COM4", "+p4 +b115200 "},
    {"after_infrared_item", "+I\"libZumoeesi.so\" +p1 +b19200 ", "COM2", "+I\"libZumoeesi.so\" +p2 +b19200 "},
    {"no_override", "+p1 +b9600 ", "", "+p1 +b9600 "},
};

INSTANTIATE_TEST_SUITE_P(Options, PortOverride, ::testing::ValuesIn(kOverrideCases),
    [](const auto &row) { return std::string(row.param.name); });

struct MakePathCase {
    const char *name;
    // An empty base makes the call pass a null base and give sub as a full path under home
    // instead.
    const char *base; // under the program directory unless empty
    const char *sub;
    const char *expected; // under the program directory
};

void PrintTo(const MakePathCase &c, std::ostream *os) { *os << c.name; }

class MakePathJoin : public TransferTest, public ::testing::WithParamInterface<MakePathCase> { };

TEST_P(MakePathJoin, OneSeparatorAndTheDirectoriesMade)
{
    const MakePathCase &c = GetParam();
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    const QString base = QString::fromUtf8(c.base);
    QString sub = QString::fromUtf8(c.sub);
    const QString result =
        form.runs().MakePath(base.isEmpty() ? QString() : homeText() + base, base.isEmpty() ? homeText() + sub : sub);
    // The result joins with forward slashes and ends with exactly one slash. For example "A\" and
    // "B\C\" give "A/B/C/", and "A" and "B" give "A/B/".
    EXPECT_EQ(result, homeText() + QString::fromUtf8(c.expected));
    // MakePath also creates the folders; a successful join logs nothing.
    EXPECT_TRUE(QFileInfo(result).isDir());
    EXPECT_TRUE(log().empty()); // no message 19
}

const MakePathCase kMakePathCases[] = {
    {"both_with_separator", "A/", "B/", "A/B/"},
    {"neither_with_separator", "A", "B", "A/B/"},
    {"backslashes", "A\\", "B\\C\\", "A/B/C/"},
    {"empty_sub", "A/", "", "A/"},
    {"empty_base", "", "D/E", "D/E/"},
};

INSTANTIATE_TEST_SUITE_P(Paths, MakePathJoin, ::testing::ValuesIn(kMakePathCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TransferTest, MakePathThatCannotBeCreatedShowsMessage19)
{
    // FILE is a regular file, so FILE/SUB cannot be made as a folder.
    writeFile(home() / "FILE", "x");
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    const QString result = form.runs().MakePath(homeText() + QStringLiteral("FILE"), QStringLiteral("SUB"));
    // The joined path is still returned even though it could not be created; only the log shows
    // the failure, as message 19.
    EXPECT_EQ(result, homeText() + QStringLiteral("FILE/SUB/"));
    EXPECT_NE(log().find(messageTitleText(19)), std::string::npos);
}

struct NameBufferCase {
    const char *name;
    // Up to the engine's NUL: a buffer the engine left alone comes back as 100 blanks.
    QString buffer; // as the binding hands it back: up to the engine's NUL
    const char *shown;
};

// No transfer fixture is needed: the function under test takes only a string.
class NameBuffer : public ::testing::TestWithParam<NameBufferCase> { };

TEST_P(NameBuffer, UnfilledIsEmptyNeverBlanks)
{
    EXPECT_EQ(reportedNameFromBuffer(GetParam().buffer), QString::fromLatin1(GetParam().shown));
}

// Trailing blanks are dropped, so 100 blanks give "" and "ONE.DAT" plus 93 blanks (100 characters)
// gives "ONE.DAT". Text the engine did write stays as it is.
const NameBufferCase kNameBufferCases[] = {
    {"left_alone_by_the_engine", QString(100, QLatin1Char(' ')), ""},
    {"name_and_nul_written", QStringLiteral("ONE.DAT"), "ONE.DAT"},
    {"name_over_the_blanks_without_nul", QStringLiteral("ONE.DAT") + QString(93, QLatin1Char(' ')), "ONE.DAT"},
    {"empty_text", QString(), ""},
};

INSTANTIATE_TEST_SUITE_P(Buffers, NameBuffer, ::testing::ValuesIn(kNameBufferCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TransferTest, SendThatFailsBeforeTheEngineNamesTheFileStillNamesItAndWhy)
{
    // The engine refuses a missing file (1) before it reports any name: the
    // result names the requested file, and the engine's reason its path.
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("NONE.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    // The engine never reported a name, so both sides of the "Datoteka" line fall back to the
    // requested NONE.DAT.
    EXPECT_EQ(form.runState().reportedName, QString());
    EXPECT_NE(log().find("Datoteka: NONE.DAT -> NONE.DAT\r\nDirektorij: "), std::string::npos) << log();
    EXPECT_NE(textLog(form).find("Datoteka: NONE.DAT -> NONE.DAT\n"), std::string::npos) << textLog(form);
    EXPECT_NE(log().find("Vzrok: cannot open the file to send " + home().string() +
                  "/NONE.DAT: No such file or "
                  "directory\r\n"),
        std::string::npos)
        << log();
    // No run of three blanks may appear, which shows an unfilled 100-blank name buffer never
    // reaches the log.
    EXPECT_EQ(log().find("   "), std::string::npos) << log();
}

// A port that cannot be opened: the result's own text, then the port, the
// device and the reason in the operator's language.
struct PortFailureCase {
    const char *name;
    bool deviceExists; // a file without permissions stands for the device
    std::string reason;
};

class PortFailure : public TransferTest, public ::testing::WithParamInterface<PortFailureCase> { };

TEST_P(PortFailure, LogNamesTheDeviceAndTheReasonAfterTheResult)
{
    const PortFailureCase &c = GetParam();
    // In the "missing" case this path is never created, so the open fails with "device does not
    // exist".
    const fs::path device = root() / "ttyNORVI";
    if (c.deviceExists) {
        // Root ignores permission bits, so the file would open and the "no permission" case could
        // not fail as expected.
        if (::geteuid() == 0)
            GTEST_SKIP() << "root opens a device without permission bits";
        writeFile(device, "");
        // Removing every permission bit makes the open fail for lack of read and write permission.
        fs::permissions(device, fs::perms::none, fs::perm_options::replace);
    }
    // Set before the form loads, so the run uses this device for port 1.
    setEnv("ZUMO_COM1", device.string());
    writeFile(home() / "ONE.DAT", "12345\r\n");
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("ONE.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);

    // The second line gives the port number, the device path and the reason in the operator's
    // language.
    const std::string why = "Vrat 1 (" + device.string() + ") ni mogoce odpreti: " + c.reason;
    // The file log uses CRLF and ends the entry with a blank line; the text log on the form uses
    // plain LF.
    EXPECT_NE(log().find("Ne morem odpreti COM vrat! (75)\r\n" + why + "\r\n\r\n"), std::string::npos) << log();
    EXPECT_NE(textLog(form).find("Ne morem odpreti COM vrat! (75)\n" + why + "\n"), std::string::npos) << textLog(form);
}

INSTANTIATE_TEST_SUITE_P(Devices, PortFailure,
    ::testing::Values(PortFailureCase{"missing", false, "naprava ne obstaja"},
        PortFailureCase{"no_permission", true, "ni dovoljenja za branje in pisanje"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TransferTest, TerminalRefusingABlockTenTimesShowsTheRefusalsAfterTheResult)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    // "--nak-block 1:10" has the simulator refuse block 1 ten times in a row.
    NorvisimProcess &sim =
        startTerminal({"--receive", terminalDir().string(), "--nak-block", "1:10", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("ONE.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    sim.waitExit(std::chrono::seconds(20));
    EXPECT_NE(log().find("NAK napaka posiljanja se je ponovila 10x!"), std::string::npos) << log();
    // The result (code 54) comes first, followed by the refusal counts: 0 sent by the PC, 10
    // received from the terminal.
    EXPECT_NE(log().find("Komunikacijska napaka! (54)\r\nZavrnitve (NAK): poslane 0, prejete 10; "), std::string::npos)
        << log();
    EXPECT_NE(textLog(form).find("Zavrnitve (NAK): poslane 0, prejete 10; "), std::string::npos) << textLog(form);
}

// A data file written with LF line ends goes out as one record per line,
// and the line too long for the record is reported in the log, not cut
// silently.
TEST_F(TransferTest, LfDataFileSendsEveryLineAndTellsOfCutLines)
{
    // With +F5 each record is 5 characters. "12345678" is cut to "12345", "AB" is padded to "AB
    // ", and "CDEFG" fits as it is, so exactly one line is reported as cut.
    writeFile(home() / "UNIX.DAT", "12345678\nAB\nCDEFG\n");
    NorvisimProcess &sim = startTerminal({"--receive", terminalDir().string(), "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("UNIX.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    sim.waitExit(std::chrono::seconds(20));
    EXPECT_EQ(readFile(terminalDir() / "UNIX.DAT"), "12345\r\nAB   \r\nCDEFG\r\n");
    EXPECT_NE(log().find("Vrstic, daljsih od dolzine zapisa in odrezanih nanjo: 1\r\n"), std::string::npos) << log();
    // With no refusals, no NAK counts line is written at all.
    EXPECT_EQ(log().find("Zavrnitve (NAK)"), std::string::npos) << log();
}

// A receive under the terminal's name logs where the file went, not
// "(file)".
TEST_F(TransferTest, ReceiveUnderTheTerminalsNameLogsTheRealPath)
{
    const fs::path sent = terminalDir() / "STOCK.TXT";
    writeFile(sent, "AAAAA\r\nBBBBB\r\n");
    // The terminal sends STOCK.TXT; the field "(file)" lets its own name decide where the file
    // lands in home.
    NorvisimProcess &sim = startTerminal({"--send", sent.string(), "--fields", "5", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("(file)"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandUpload_Click(); }), -1);
    sim.waitExit(std::chrono::seconds(20));
    EXPECT_EQ(readFile(home() / "STOCK.TXT"), "AAAAA\r\nBBBBB\r\n");
    // The log's right-hand side is the full path in home, not the "(file)" placeholder.
    EXPECT_NE(log().find("Datoteka: STOCK.TXT -> " + home().string() + "/STOCK.TXT\r\n"), std::string::npos) << log();
    EXPECT_EQ(log().find("-> (file)"), std::string::npos) << log();
}

} // namespace
} // namespace dalvex::test
