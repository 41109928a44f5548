// Start-up, the command line and shutdown of the main window, in process:
// the transfer runs are recorded, not performed, and the end of the program
// comes back as ProgramEnd.
#include "form_fixture.h"
#include "headless.h"
#include "message_lookup.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

namespace dalvex::test {
namespace {

// Runs the main window's start-up with a given command line, and its shutdown paths, through a
// ProbeForm that records transfer runs in form.started instead of performing them. command() runs
// an action and returns the exit code with which it ended the program, or else -1. In the
// command-line rows, no items leave the window open. A run is chosen by the last three letters of
// the first item, with the mask as the second item. Other item counts, a mask that is not a
// number, or an unknown type are refused with exit 1 and a message. Further tests cover the kept
// items, the mask flags, the single-copy lock, the identity work files, the updater, the choice of
// start mode and the filtering of Qt's messages.
struct CommandLineCase {
    const char *name;
    const char *commandLine;
    int exitCode;         // -1: the program stays open
    const char *run;      // the run chosen, "" for none
    int message;          // the catalogue message logged, 0 for none
    const char *mask;     // lblIZPIS afterwards
    const char *listPath; // relative to the program directory, "" for none
};

class CommandLineTest : public FormTest, public ::testing::WithParamInterface<CommandLineCase> { };

TEST_P(CommandLineTest, ChoosesTheRunOrRefuses)
{
    const CommandLineCase &c = GetParam();
    ProbeForm form;
    form.commandLine = QString::fromUtf8(c.commandLine);
    // A chosen run ends the start with 0 once recorded, and a refusal ends it with 1.
    EXPECT_EQ(load(form), c.exitCode);
    EXPECT_EQ(form.started.join(u','), QString::fromUtf8(c.run));
    EXPECT_EQ(form.lblIZPIS->text(), QString::fromUtf8(c.mask));
    if (c.message != 0) {
        EXPECT_TRUE(logText().contains(logEntryHead(c.message))) << logText().toStdString();
    } else {
        EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
    }
    // The list path is the first item, upper-cased and joined to the program directory.
    if (*c.listPath) {
        EXPECT_TRUE(form.runState().listMode);
        EXPECT_EQ(form.runState().listPath, programDir() + QLatin1String(c.listPath));
    } else {
        EXPECT_FALSE(form.runState().listMode);
    }
    EXPECT_EQ(form.isVisible(), true) << "runs and refusals happen with the window shown";
}

// Blanks alone count as empty. "- " in the mask display means no mask was read.
// UnknownTypeAfterMask shows the type is checked only after the mask (0/5) and list mode are set.
// A negative mask is accepted and shows as 0.
INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTest,
    ::testing::Values(CommandLineCase{"Empty", "", -1, "", 0, "0/0", ""},
        CommandLineCase{"OnlyBlanks", "   ", -1, "", 0, "0/0", ""},
        CommandLineCase{"OneItem", "ZAL.VEN", 1, "", 32, "- ", ""},
        CommandLineCase{"FiveItems", "ZAL.VEN 0 1234 COM3 X", 1, "", 14, "- ", ""},
        CommandLineCase{"FourItems", "ZAL.VEN 0 1234 COM3", 0, "VEN", 0, "0/0", "ZAL.VEN"},
        CommandLineCase{"ReceiveLowerCase", "zal.not 0", 0, "NOT", 0, "0/0", "ZAL.NOT"},
        CommandLineCase{"Cycle", "DAN.KRG 0", 0, "KRG", 0, "0/0", "DAN.KRG"},
        CommandLineCase{"WakeUp", "A.WKP 0", 0, "WKP", 0, "0/0", "A.WKP"},
        CommandLineCase{"NoDotNeeded", "LISTVEN 0", 0, "VEN", 0, "0/0", "LISTVEN"},
        CommandLineCase{"UnknownTypeAfterMask", "ZAL.TXT 5", 1, "", 15, "0/5", "ZAL.TXT"},
        CommandLineCase{"MaskNotANumber", "ZAL.VEN X", 1, "", 4, "- ", ""},
        CommandLineCase{"NegativeMask", "ZAL.VEN -5", 0, "VEN", 0, "0/0", "ZAL.VEN"},
        CommandLineCase{"MaskApplied", "ZAL.NOT 6", 0, "NOT", 0, "0/6", "ZAL.NOT"},
        CommandLineCase{"ThreeBlanks", "ZAL.VEN   0", 0, "VEN", 0, "0/0", "ZAL.VEN"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(FormTest, ItemsAreKeptForTheRunsAndItemZeroIsTheProgram)
{
    ProbeForm form;
    // Runs of blanks split the items, which are trimmed and upper-cased; item 0 is the program's
    // own path, so four typed items make five.
    form.commandLine = QStringLiteral("  zal.ven   0  1234 COM3  ");
    ASSERT_EQ(load(form), 0);
    ASSERT_EQ(form.runState().items.size(), 5);
    EXPECT_EQ(form.runState().items.mid(1), (QStringList{"ZAL.VEN", "0", "1234", "COM3"}));
    EXPECT_TRUE(form.runState().items[0].endsWith(QStringLiteral("/frontend_main_test")));
}

TEST_F(FormTest, MaskSetsTheRunFlagsAndLeavesTheBoxes)
{
    store({{"sPA", "1"}, {"sPD", "x"}});
    ProbeForm form;
    form.commandLine = QStringLiteral("ZAL.NOT 6");
    ASSERT_EQ(load(form), 0);
    // The command-line mask replaces the flags from the boxes: 6 sets identity entry and check and
    // clears the send-directory flag even though its box stays checked, so lblIZPIS reads 8/6.
    EXPECT_EQ(form.options().flags, RunFlags::fromMask(6));
    EXPECT_TRUE(form.options().flags[RunFlag::IdEntry]);
    EXPECT_TRUE(form.options().flags[RunFlag::IdCheck]);
    EXPECT_FALSE(form.options().flags[RunFlag::OwnSendDir]);
    EXPECT_TRUE(form.CheckPosACTIVE->isChecked());
    EXPECT_FALSE(form.CheckIdVnos->isChecked());
    EXPECT_EQ(form.lblIZPIS->text(), QStringLiteral("8/6"));
}

TEST_F(FormTest, WakeUpRunUsesTheCycleFileOfTheSameName)
{
    ProbeForm form;
    form.commandLine = QStringLiteral("a.wkp 0");
    ASSERT_EQ(load(form), 0);
    EXPECT_TRUE(form.runState().wakeUp);
    // A wake-up list uses the cycle file with the same base name and a KRG extension, upper-cased
    // (a.wkp gives A.KRG).
    EXPECT_EQ(form.runState().wakeCyclePath, programDir() + QStringLiteral("A.KRG"));
}

TEST_F(FormTest, SecondCopyBeepsThreeTimesAndShowsNoWindow)
{
    // Holding the lock stands for a copy already running.
    QLockFile firstCopy(instanceLockPath());
    ASSERT_TRUE(firstCopy.tryLock(0));
    ProbeForm form;
    form.commandLine = QStringLiteral("ZAL.VEN 0");
    // A second copy ends before showing the window or logging: it gives three beeps and no run.
    EXPECT_EQ(load(form), kExitSecondCopy);
    EXPECT_EQ(form.beeps, 3);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.started.isEmpty());
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(FormTest, SeveralCopiesAllowedBySetting)
{
    // sMAT "1" lets the start go on despite the held lock.
    store({{"sMAT", "1"}});
    QLockFile firstCopy(instanceLockPath());
    ASSERT_TRUE(firstCopy.tryLock(0));
    ProbeForm form;
    EXPECT_EQ(load(form), -1);
    EXPECT_TRUE(form.isVisible());
}

// The identity work files in the program directory, as a run leaves them.
void writeIdentityFiles(const QString &dir)
{
    // Empty files are enough, since only their existence is checked.
    for (const char *name : {"ID.HAS", "id.dat"}) {
        QFile file(dir + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// Runs an exit path; the exit code when it ended the program, else -1.
struct ExitCase {
    const char *name;
    void (*exit)(ProbeForm &);
};

class ExitPathTest : public FormTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(ExitPathTest, DeletesTheIdentityWorkFiles)
{
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    writeIdentityFiles(programDir());
    // Both exit paths end with 0 and remove the identity files on the way.
    EXPECT_EQ(command([&] { GetParam().exit(form); }), 0);
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("ID.HAS")));
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("id.dat")));
}

INSTANTIATE_TEST_SUITE_P(Paths, ExitPathTest,
    ::testing::Values(ExitCase{"ExitButton", [](ProbeForm &f) { f.CmdIZLAZ_Click(); }},
        ExitCase{"WindowClose", [](ProbeForm &f) { f.closeByWindowSystem(); }}),
    [](const auto &row) { return std::string(row.param.name); });

// The update entry with PATH naming only a directory that holds an updater
// (a script recording its arguments) or not.
struct UpdaterCase {
    const char *name;
    bool installed;
    int exitCode; // -1: the program stays open
    bool identityFilesKept;
    bool message44;
};

class UpdateEntryTest : public FormTest, public ::testing::WithParamInterface<UpdaterCase> { };

TEST_P(UpdateEntryTest, StartedUpdaterEndsTheProgramAMissingOneIsExplained)
{
    const UpdaterCase &c = GetParam();
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString argsFile = bin.filePath(QStringLiteral("args"));
    if (c.installed) {
        QFile script(bin.filePath(QStringLiteral("Updater")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script records its arguments one per line. It writes to a temporary file and renames
        // it, so the waiting loop never reads a half-written file. It sets PATH itself because the
        // test narrows PATH to this directory, where mv is not found.
        script.write("#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
            argsFile.toLocal8Bit() + "\"\n");
        script.close();
        // Without the owner's execute bit the lookup would not run the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // With PATH naming only this directory, the updater is found when the script exists and is
    // missing otherwise.
    setEnv("PATH", bin.path().toStdString());

    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    writeIdentityFiles(programDir());
    const int exitCode = command([&] { form.Update_Click(); });
    // A started updater ends the program with 0 and removes the identity files; a missing one
    // keeps the window open and the files and logs message 44.
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(QFile::exists(programDir() + QStringLiteral("ID.HAS")), c.identityFilesKept);
    EXPECT_EQ(QFile::exists(programDir() + QStringLiteral("id.dat")), c.identityFilesKept);
    if (c.exitCode == -1) {
        EXPECT_TRUE(form.isVisible());
    }
    const QString entries = logText();
    EXPECT_EQ(entries.contains(logEntryHead(44)), c.message44) << entries.toStdString();
    if (c.message44) {
        // The reason follows the line that announces it.
        const qsizetype at = entries.indexOf(QStringLiteral("zagnati:\r\n"));
        ASSERT_GE(at, 0);
        EXPECT_FALSE(entries.mid(at).section(QStringLiteral("\r\n"), 1, 1).trimmed().isEmpty());
        // The message reaches the on-screen log as well as the file.
        EXPECT_TRUE(form.TextLog->toPlainText().contains(messageTitle(44)));
    }
    if (c.installed) {
        // The updater runs on its own; it is not waited for by the program.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(argsFile) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile args(argsFile);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // The updater gets exactly two arguments, in this order.
        EXPECT_EQ(args.readAll(), QByteArray("/Dalvex\nDalvex\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Updater, UpdateEntryTest,
    ::testing::Values(UpdaterCase{"Missing", false, -1, true, true}, UpdaterCase{"Installed", true, 0, false, false}),
    [](const auto &row) { return std::string(row.param.name); });

struct PlatformCase {
    const char *name;
    StartConditions conditions; // command line, display, platform the user set
    StartMode mode;
};

class PlatformChoice : public ::testing::TestWithParam<PlatformCase> { };

TEST_P(PlatformChoice, NoDisplayMeansUnattendedOrAnEndWithoutWaiting)
{
    EXPECT_EQ(startModeFor(GetParam().conditions), GetParam().mode);
}

// Without a display, a command line gives Unattended and an interactive start gives NeedsDisplay.
// A platform set to offscreen or minimal needs no display, so the start goes on as usual, while
// xcb and wayland-egl behave as if no platform were set.
INSTANTIATE_TEST_SUITE_P(Starts, PlatformChoice,
    ::testing::Values(PlatformCase{"command_line_without_display", {true, false, ""}, StartMode::Unattended},
        PlatformCase{"interactive_without_display", {false, false, ""}, StartMode::NeedsDisplay},
        PlatformCase{"command_line_with_display", {true, true, ""}, StartMode::AsUsual},
        PlatformCase{"interactive_with_display", {false, true, ""}, StartMode::AsUsual},
        PlatformCase{"user_chose_offscreen", {false, false, "offscreen"}, StartMode::AsUsual},
        PlatformCase{"user_chose_minimal_command_line", {true, false, "minimal"}, StartMode::AsUsual},
        PlatformCase{"xcb_without_display_command_line", {true, false, "xcb"}, StartMode::Unattended},
        PlatformCase{"wayland_without_display", {false, false, "wayland-egl"}, StartMode::NeedsDisplay},
        PlatformCase{"xcb_with_display", {false, true, "xcb"}, StartMode::AsUsual}),
    [](const auto &row) { return std::string(row.param.name); });

struct NoiseCase {
    const char *message;
    bool noise;
};

TEST(QtNoise, OnlyTheSessionlessWarningsAreDropped)
{
    // Only the two warnings that a start without a desktop session brings are dropped; the
    // program's own messages, other Qt messages and an empty message are kept.
    const NoiseCase cases[] = {
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {"This plugin does not support propagateSizeHints()", true},
        {"Dalvex: cannot write /p/LOG.txt: Permission denied", false},
        {"QSerialPort: device not open", false},
        {"", false},
    };
    for (const NoiseCase &c : cases)
        EXPECT_EQ(isQtNoise(QString::fromLatin1(c.message)), c.noise) << c.message;
}

TEST_F(FormTest, IdentityWorkFilesAreClearedAtStartUp)
{
    // Files left by an earlier run are removed when the window starts.
    writeIdentityFiles(programDir());
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("ID.HAS")));
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("id.dat")));
}

} // namespace
} // namespace dalvex::test
