// The real program in batch mode: the identity prompt reads standard input,
// and a send list from the command line reaches the terminal.
#include "norvisim_process.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using zumo::test::ChildEnvironment;
using zumo::test::ChildResult;
using zumo::test::NorvisimProcess;
using zumo::test::readFile;
using zumo::test::runChild;
using zumo::test::TempDir;
using zumo::test::writeFile;

class DalvexRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *d : {"home", "config", "run", "terminal"})
            fs::create_directories(m_root.path() / d);
        // Replacing the run folder's permissions with owner read, write and execute only gives it
        // mode 0700, the mode Qt expects of a runtime folder. It is used below both as
        // XDG_RUNTIME_DIR and as TMPDIR.
        fs::permissions(m_root.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path home() const { return m_root.path() / "home"; }
    fs::path terminal() const { return m_root.path() / "terminal"; }
    // The folder need not exist: path("no-port") names a device that is never created, so any
    // attempt to open port 1 fails with "device does not exist".
    QString path(const char *d) const { return QString::fromStdString((m_root.path() / d).string()); }

    // Exit code of Dalvex with `items`, `input` on its standard input; its
    // output is kept in `out` and `errors`. Headless: no display and no
    // platform named, as under cron.
    int run(const QStringList &items, const QByteArray &input, const QString &port)
    {
        // Starting from the inherited environment keeps everything the test runner had. Each
        // variable set or unset below overrides it, so an inherited DISPLAY, DALVEX_BATCH or
        // XDG_RUNTIME_DIR cannot reach the child unless a flag asks for it.
        ChildEnvironment env = ChildEnvironment::inherited();
        // DALVEX_HOME is given with a trailing slash.
        env.set("DALVEX_HOME", home().string() + "/");
        // Unsetting when batch is false matters: without it, a DALVEX_BATCH exported in the shell
        // that runs the tests would turn every non-batch case into a batch run.
        if (batch)
            env.set("DALVEX_BATCH", "1");
        else
            env.unset("DALVEX_BATCH");
        env.set("XDG_CONFIG_HOME", (m_root.path() / "config").string());
        if (runtimeDir)
            env.set("XDG_RUNTIME_DIR", (m_root.path() / "run").string());
        else
            env.unset("XDG_RUNTIME_DIR");
        // Qt's fallback runtime folder lies under TMPDIR: one of the test's own.
        env.set("TMPDIR", (m_root.path() / "run").string());
        // Headless removes every way Qt could find a display. Otherwise the offscreen platform
        // lets runs that open a window finish without a real screen.
        if (headless) {
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.unset(name);
        } else {
            env.set("QT_QPA_PLATFORM", "offscreen");
        }
        // Port 1 is the simulator's link, or a missing path when a test wants the open to fail.
        env.set("ZUMO_COM1", port.toStdString());
        // The first argument is the program under test, from the DALVEX_PATH build macro; the
        // items follow in the order given.
        std::vector<std::string> argv{DALVEX_PATH};
        for (const QString &item : items)
            argv.push_back(item.toStdString());
        // Standard input is connected and fed `input`, which may be empty to give an immediate end
        // of input. The child gets 30 seconds; the crontab test below treats exit code -1 as "did
        // not end".
        const ChildResult dalvex = runChild({.argv = std::move(argv), .environment = std::move(env), .input = true},
            std::chrono::seconds(30), input.toStdString());
        out = QByteArray::fromStdString(dalvex.output);
        errors = QByteArray::fromStdString(dalvex.errors);
        return dalvex.exitCode;
    }

    // Defaults: a window through the offscreen platform, batch mode on, and a runtime folder of
    // the test's own. Tests change these before calling run().
    bool headless = false;
    bool batch = true;
    bool runtimeDir = true;
    QByteArray out, errors;
    TempDir m_root;
};

// ZAL.VEN lists ZAL.DAT with options +F5. Typing "ab1" at the identity prompt selects the
// upper-case subfolder AB1, so the file is taken from home/AB1.
TEST_F(DalvexRun, IdentityAnsweredOnStdinChoosesTheSubdirectoryOfTheSend)
{
    fs::create_directories(home() / "AB1");
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\n");
    writeFile(home() / "AB1" / "ZAL.DAT", "12345\r\n");
    // The simulated terminal receives into the terminal folder and gives up after 10 seconds. Its
    // link path stands in for port 1.
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    EXPECT_EQ(
        run({QStringLiteral("ZAL.VEN"), QStringLiteral("2")}, "ab1\n", QString::fromStdString(sim.linkPath().string())),
        0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(terminal() / "ZAL.DAT"), "12345\r\n");
    // After a good send the test expects the sent file in AB1 to be emptied and ZALOK.DAT beside
    // it to hold "1\r\n".
    EXPECT_EQ(readFile(home() / "AB1" / "ZAL.DAT"), "");
    EXPECT_EQ(readFile(home() / "AB1" / "ZALOK.DAT"), "1\r\n");
}

// An empty standard input means the prompt meets end of input at once. The run must end with 1,
// log message 20, and never reach a result display ("RET PRIKAZ").
TEST_F(DalvexRun, EndOfInputAtThePromptIsMessage20)
{
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\n");
    // The port is a missing path because the engine is never reached.
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("2")}, "", path("no-port")), 1);
    const std::string log = readFile(home() / "LOG.txt");
    EXPECT_NE(log.find("VNOS PODATKOV 20"), std::string::npos) << log;
    EXPECT_EQ(log.find("RET PRIKAZ"), std::string::npos);
}

// The second argument "0" asks for no prompt, so an empty standard input is enough.
TEST_F(DalvexRun, HeadlessBatchSendListEndsZeroAndSaysSoOnStderr)
{
    headless = true;
    writeFile(home() / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    EXPECT_EQ(
        run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "", QString::fromStdString(sim.linkPath().string())), 0)
        << errors.toStdString();
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(terminal() / "ONE.DAT"), "12345\r\n");
    // The expected result line: a timestamp such as 2024.01.31 09:05:00, code 0 and its name, then
    // the source, the destination path ending in ONE.DAT, and the success text.
    const QRegularExpression line(
        QStringLiteral("^Dalvex: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d 0 Er_NOERROR ONE\\.DAT -> .*/ONE\\.DAT: "
                       "Prenos uspesno koncan\\.$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(QString::fromLocal8Bit(errors)).hasMatch()) << errors.toStdString();
    // Exactly one "Dalvex: " line: one list item gives one result line and nothing more.
    EXPECT_EQ(QString::fromLocal8Bit(errors).count(QStringLiteral("Dalvex: ")), 1) << errors.toStdString();
}

TEST_F(DalvexRun, HeadlessBatchFailureNamesItsCodeOnStderrAndEndsOne)
{
    headless = true;
    writeFile(home() / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(home() / "ONE.DAT", "12345\r\n");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "", path("no-port")), 1);
    // Code 75 and its name, then the result text, then the port number, the device path and the
    // reason.
    const QRegularExpression line(
        QStringLiteral("^Dalvex: \\S+ \\S+ 75 Er_COMOPEN .*ONE\\.DAT: Ne morem odpreti COM vrat! \\(75\\) - "
                       "Vrat 1 \\(.*/no-port\\) ni mogoce odpreti: naprava ne obstaja$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(QString::fromLocal8Bit(errors)).hasMatch()) << errors.toStdString();
}

// Without a display and without DALVEX_BATCH=1 (a crontab line as most
// people write it) a run that meets a message still ends by itself: nothing
// waits for a click on a box nobody sees.
TEST_F(DalvexRun, HeadlessRunWithoutBatchSettingNeverWaitsOnABox)
{
    headless = true;
    batch = false;
    // NOSUCH.DAT does not exist in home, so the run meets a message. Exit code 1 within the
    // 30-second limit shows no message box held it open.
    writeFile(home() / "ZAL.VEN", "NOSUCH.DAT;+F5\r\n");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "", path("no-port")), 1) << errors.toStdString();
    const std::string log = readFile(home() / "LOG.txt");
    EXPECT_NE(log.find("NOSUCH.DAT"), std::string::npos) << log;
    EXPECT_TRUE(errors.contains("Dalvex: ")) << errors.toStdString();
}

// Without a display and without a list there is nothing to do: one line and
// status 2, no abort inside Qt and no window waiting off screen.
TEST_F(DalvexRun, HeadlessStartWithoutListSaysItNeedsADisplay)
{
    // Both settings of the batch flag must give the same answer. run() rebuilds the environment
    // from scratch on every call, so the second pass carries nothing over from the first.
    for (bool withBatch : {false, true}) {
        headless = true;
        batch = withBatch;
        // Status 2 and exactly this stderr text. No LOG.txt may exist, so the display check
        // happens before any logging.
        EXPECT_EQ(run({}, "", path("no-port")), 2) << withBatch;
        EXPECT_EQ(errors.toStdString(),
            "Dalvex: no display (DISPLAY or WAYLAND_DISPLAY) for the window; give a list file to run "
            "unattended (Dalvex --help)\n");
        EXPECT_FALSE(fs::exists(home() / "LOG.txt"));
    }
}

// A cron job has no session: no display and no XDG_RUNTIME_DIR. A clean
// run then prints its one result line and nothing of Qt's.
TEST_F(DalvexRun, HeadlessRunWithoutSessionPrintsOnlyItsResultLine)
{
    headless = true;
    batch = false;
    // With no XDG_RUNTIME_DIR, Qt falls back to a folder under TMPDIR, which is still the test's
    // run folder.
    runtimeDir = false;
    writeFile(home() / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    EXPECT_EQ(
        run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "", QString::fromStdString(sim.linkPath().string())), 0)
        << errors.toStdString();
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    // SkipEmptyParts drops the empty piece after the trailing newline, so a single result line
    // counts as 1.
    const QStringList lines = QString::fromLocal8Bit(errors).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Dalvex: "))) << errors.toStdString();
}

// The crontab example of docs/operator.md, run as cron would run it: by the
// shell, without a display or a session, with the example's device name
// pointed at the simulated terminal and its program at the one under test.
TEST_F(DalvexRun, CrontabExampleOfTheDocsSendsItsList)
{
    // The docs folder comes from the DALVEX_DOCS_DIR build macro, so the test checks the
    // documented text itself.
    const std::string docs = readFile(fs::path(DALVEX_DOCS_DIR) / "operator.md");
    // The pattern matches a line indented by four spaces, as in a Markdown code block. It takes
    // five schedule fields, each followed by a space, then a command beginning with DALVEX_HOME=.
    // Capture 2 is that command.
    const QRegularExpression cronLine(
        QStringLiteral("^    ((?:\\S+ ){5}) *(DALVEX_HOME=.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = cronLine.match(QString::fromStdString(docs));
    ASSERT_TRUE(match.hasMatch()) << "no crontab line in operator.md";
    QString command = match.captured(2);

    // The list and its file sit under HOME/Dalvex. Only if the documented DALVEX_HOME leads there
    // does ONE.DAT reach the terminal.
    const fs::path cronHome = m_root.path() / "cron";
    fs::create_directories(cronHome / "Dalvex");
    writeFile(cronHome / "Dalvex" / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(cronHome / "Dalvex" / "ONE.DAT", "12345\r\n");
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    // Any /dev/serial/by-id/ device name in the documented line is pointed at the simulator's
    // link.
    command.replace(
        QRegularExpression(QStringLiteral("/dev/serial/by-id/\\S+")), QString::fromStdString(sim.linkPath().string()));
    // The spaces on both sides keep the replacement to the bare program word. A path such as
    // $HOME/Dalvex/ touches slashes, not spaces, so it stays unchanged.
    command.replace(QRegularExpression(QStringLiteral(" Dalvex ")), QStringLiteral(" " DALVEX_PATH " "));
    ASSERT_TRUE(command.contains(QStringLiteral(DALVEX_PATH))) << command.toStdString();

    // An environment with only these four variables, no display and no XDG_RUNTIME_DIR, is what
    // the test takes for a cron job's environment.
    const ChildResult shell = runChild({.argv = {"/bin/sh", "-c", command.toStdString()},
                                           .environment = ChildEnvironment::none()
                                                              .set("HOME", cronHome.string())
                                                              .set("PATH", "/usr/bin:/bin")
                                                              .set("XDG_CONFIG_HOME", path("config").toStdString())
                                                              .set("TMPDIR", path("run").toStdString()),
                                           .input = true},
        std::chrono::seconds(30));
    ASSERT_NE(shell.exitCode, -1) << "the crontab line did not end";
    EXPECT_EQ(shell.exitCode, 0) << shell.errors;
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(terminal() / "ONE.DAT"), "12345\r\n");
}

// A cron run that stops at once says why on stderr, in one line per
// message, with no Qt warning around it.
struct EarlyStopCase {
    // Used as the suffix of the generated test name.
    const char *name;
    QStringList items;
    const char *line; // what the stderr line holds after its time stamp
};

class EarlyStop : public DalvexRun, public ::testing::WithParamInterface<EarlyStopCase> { };

TEST_P(EarlyStop, OneLineWithTheReasonOnStderr)
{
    const EarlyStopCase &c = GetParam();
    headless = true;
    batch = false;
    runtimeDir = false;
    // Every early stop ends with status 1 and a single line on stderr, with no Qt warning lines
    // around it.
    EXPECT_EQ(run(c.items, "", path("no-port")), 1) << errors.toStdString();
    const QStringList lines = QString::fromLocal8Bit(errors).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Dalvex: "))) << errors.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.line))) << errors.toStdString();
}

// NONE.VEN does not exist (message 8), LIST.TXT is not a list type (message 15), and ZAL.VEN alone
// lacks the second argument (message 32). The trailing space in "message 8 " keeps it from
// matching message 80.
INSTANTIATE_TEST_SUITE_P(Items, EarlyStop,
    ::testing::Values(EarlyStopCase{"missing_list", {QStringLiteral("NONE.VEN"), QStringLiteral("0")}, "message 8 "},
        EarlyStopCase{"wrong_list_type", {QStringLiteral("LIST.TXT"), QStringLiteral("0")}, "message 15 "},
        EarlyStopCase{"missing_mask", {QStringLiteral("ZAL.VEN")}, "message 32 "}),
    [](const auto &row) { return std::string(row.param.name); });

// One command-line option and the start of the text it must print on standard output.
struct AnswerCase {
    const char *name;
    const char *argument;
    const char *startOfAnswer;
};

class AnsweredWithoutDisplay : public DalvexRun, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(AnsweredWithoutDisplay, OnStdoutWithExitZero)
{
    headless = true;
    const AnswerCase &c = GetParam();
    // The option is answered without a display and without a list. The answer goes to stdout,
    // stderr stays empty, status is 0 and no LOG.txt is written.
    EXPECT_EQ(run({QString::fromLatin1(c.argument)}, "", path("no-port")), 0);
    EXPECT_TRUE(out.startsWith(c.startOfAnswer)) << out.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_FALSE(fs::exists(home() / "LOG.txt"));
}

INSTANTIATE_TEST_SUITE_P(Options, AnsweredWithoutDisplay,
    ::testing::Values(AnswerCase{"help", "--help", "usage: Dalvex "}, AnswerCase{"short_help", "-h", "usage: Dalvex "},
        AnswerCase{"version", "--version", "Dalvex " DALVEX_EXPECTED_VERSION "\n"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
