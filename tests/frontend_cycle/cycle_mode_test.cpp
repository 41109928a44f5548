// Cycle mode with the transfer commands recording what they were handed:
// the one-line lists, the option mask of each line, the status file, wrong
// lines, program lines with their wait file, and the failures that end the
// cycle or the program.
#include "cycle_fixture.h"
#include "message_lookup.h"

#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <thread>

namespace dalvex::test {
namespace {

// Cycle tests whose transfer lines are only recorded, with a helper that waits for a started
// program's mark.
class RecordedCycle : public CycleTest {
protected:
    // Runs the cycle file `text` as "C.KRG 0"; the program's exit code.
    int runCycle(CycleForm &form, const std::string &text)
    {
        // The cycle file goes into the home directory, and recording is switched on before load
        // runs it.
        writeFile(home() / "C.KRG", text);
        form.recordRuns = true;
        return load(form, QStringLiteral("C.KRG 0"));
    }

    // Waits at most ten seconds for a file a started program writes.
    static bool appears(const fs::path &path)
    {
        // Polls 1000 times at 10 ms; the final check catches a file made during the last sleep.
        for (int i = 0; i < 1000 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(path);
    }
};

TEST_F(RecordedCycle, TransferLinesBecomeOneLineListsInListMode)
{
    CycleForm form;
    // The lines end in CRLF, bare LF and CRLF in turn, and the third has no options field.
    EXPECT_EQ(runCycle(form, "W;0;A.DAT;+F5\r\nR;0;B.DAT;+F3\nR;0;C.DAT\r\n"), 0);
    ASSERT_EQ(form.started.size(), 3u);
    EXPECT_EQ(form.started[0].command, "VEN");
    // A send line's list is tmp.VEN and a receive line's is tmp.NOT; each holds just its one line,
    // ended with CRLF.
    EXPECT_EQ(form.started[0].listName, "tmp.VEN");
    EXPECT_EQ(form.started[0].listText, "A.DAT;+F5\r\n");
    EXPECT_TRUE(form.started[0].listMode);
    EXPECT_EQ(form.started[1].command, "NOT");
    EXPECT_EQ(form.started[1].listName, "tmp.NOT");
    EXPECT_EQ(form.started[1].listText, "B.DAT;+F3\r\n");
    EXPECT_EQ(form.started[2].listText, "C.DAT;\r\n"); // no options of the line before
    // A clean cycle logs no "NAPAKA".
    EXPECT_FALSE(logged("NAPAKA"));
}

TEST_F(RecordedCycle, CycleFileNamedInLowerCaseIsFound)
{
    writeFile(home() / "c.krg", "R;0;A.DAT;\r\n");
    CycleForm form;
    form.recordRuns = true;
    // The lower-case name given on the command line is found as written.
    EXPECT_EQ(load(form, QStringLiteral("c.krg 0")), 0);
    EXPECT_EQ(form.started.size(), 1u);
}

// --- option masks -------------------------------------------------------------

struct MaskCase {
    const char *name;
    const char *storedIdEntry; // the window's identity entry setting
    const char *mask;
    std::string flags; // the run flags in mask order during the run
    std::string label; // lblIZPIS during the run
    // Names of the boxes drawn red during the run.
    std::vector<std::string> red;
};

void PrintTo(const MaskCase &c, std::ostream *os) { *os << c.name; }

// The mask is a sum of bits 2, 4, 8, 16, 32 and 64 for the six flags in order. So 6 = 2 + 4 turns
// on the first two, 40 = 8 + 32 the third and fifth, 80 = 16 + 64 the fourth and sixth, 126 all
// six, and bit 1 nothing. A nonzero mask replaces the window's flags, so mask 4 clears identity
// entry; mask 0 keeps them. The label shows 2 before the slash when identity entry is stored on,
// else 0, and the mask after it. The red boxes are those the mask turns on.
const MaskCase kMaskCases[] = {
    {"zero_keeps_window_settings", "1", "0", "100000", "2/0", {}},
    {"identity_entry_and_check", "0", "6", "110000", "0/6", {"CheckIdVnos", "CheckIDpreverjanje"}},
    {"mask_switches_window_flag_off", "1", "4", "010000", "2/4", {"CheckIDpreverjanje"}},
    {"own_directories", "0", "40", "001010", "0/40", {"CheckPosACTIVE", "CheckSprACTIVE"}},
    {"programs", "0", "80", "000101", "0/80", {"CheckProgOutACT", "CheckProgInACT"}},
    {"bit_one_means_nothing", "1", "1", "000000", "2/1", {}},
    {"all_six", "0", "126", "111111", "0/126",
        {"CheckIdVnos", "CheckIDpreverjanje", "CheckPosACTIVE", "CheckProgOutACT", "CheckSprACTIVE", "CheckProgInACT"}},
};

class CycleMask : public RecordedCycle, public ::testing::WithParamInterface<MaskCase> { };

TEST_P(CycleMask, AppliesToItsLineOnlyAndIsShown)
{
    const MaskCase &c = GetParam();
    // The stored identity entry setting is the only window flag these rows vary.
    store({{"sID", c.storedIdEntry}});
    CycleForm form;
    // The mask-0 line after it runs with the window's settings again.
    EXPECT_EQ(runCycle(form, std::string("R;") + c.mask + ";A.DAT;\r\nW;0;B.DAT;+F1\r\n"), 0);
    ASSERT_EQ(form.started.size(), 2u);
    EXPECT_EQ(form.started[0].flags, c.flags);
    EXPECT_EQ(form.started[0].maskLabel, c.label);
    EXPECT_EQ(form.started[0].redBoxes, c.red);

    // The window's flags hold only the identity entry flag, and only when it is stored as "1".
    const std::string window = std::string(c.storedIdEntry) == "1" ? "100000" : "000000";
    EXPECT_EQ(form.started[1].flags, window);
    EXPECT_TRUE(form.started[1].redBoxes.empty());
    // After the cycle: the window's flags, no red box, the boxes untouched.
    EXPECT_EQ(form.flagTexts(), window);
    EXPECT_TRUE(form.redBoxes().empty());
    // The check box itself keeps the stored setting.
    EXPECT_EQ(form.CheckIdVnos->isChecked(), std::string(c.storedIdEntry) == "1");
}

INSTANTIATE_TEST_SUITE_P(
    Masks, CycleMask, ::testing::ValuesIn(kMaskCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(RecordedCycle, MaskThatIsNoNumberIsMessage36AndEndsTheProgram)
{
    CycleForm form;
    // "x" is no number, and the whole program ends before either line runs.
    EXPECT_EQ(runCycle(form, "R;x;A.DAT;\r\nW;0;B.DAT;+F1\r\n"), 1);
    EXPECT_TRUE(form.started.empty());
    EXPECT_TRUE(logged(messageTitleText(36)));
}

// --- wrong lines --------------------------------------------------------------

struct WrongCase {
    const char *name;
    const char *line;
};

void PrintTo(const WrongCase &c, std::ostream *os) { *os << c.name; }

// A lower-case letter, an unknown letter, a line without separators and a blank line are each
// wrong.
const WrongCase kWrongCases[] = {
    {"lower_case_r", "r;0;A.DAT;"},
    {"unknown_letter", "Z;0;A.DAT;"},
    {"no_separator", "R"},
    {"blank_line", ""},
};

class WrongLine : public RecordedCycle, public ::testing::WithParamInterface<WrongCase> { };

TEST_P(WrongLine, GivesMessage33AndTheNextLineStillRuns)
{
    CycleForm form;
    // Exit code 1 marks the error even though the cycle goes on.
    EXPECT_EQ(runCycle(form, std::string(GetParam().line) + "\r\nW;0;B.DAT;+F1\r\n"), 1);
    EXPECT_TRUE(logged(messageTitleText(33)));
    EXPECT_TRUE(logged("Napaka v KRG datoteki!"));
    ASSERT_EQ(form.started.size(), 1u);
    EXPECT_EQ(form.started[0].listText, "B.DAT;+F1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrongLine, ::testing::ValuesIn(kWrongCases), [](const auto &row) { return std::string(row.param.name); });

// --- status files ---------------------------------------------------------------

struct StatusCase {
    const char *name;
    std::string before; // lines ahead of the status line
    const char *file;   // field 3 of the status line
    std::string status; // "OKVSE.DAT" when the status line runs
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

// OKVSE.DAT reads OK when no error came before the status line and NE after a wrong line. The name
// matches in any case, and any other name leaves no status file.
const StatusCase kStatusCases[] = {
    {"clean_cycle", "R;0;A.DAT;\r\n", "OKVSE.DAT", "OK\r\n"},
    {"after_a_wrong_line", "r;0;A.DAT;\r\n", "OKVSE.DAT", "NE\r\n"},
    {"name_in_lower_case", "", "okvse.dat", "OK\r\n"},
    {"other_file_writes_none", "", "OK.DAT", ""},
};

class StatusFile : public RecordedCycle, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(StatusFile, IsWrittenJustBeforeItIsSent)
{
    const StatusCase &c = GetParam();
    // A stale file is planted first; the "" in the last row shows it was removed and not
    // rewritten.
    writeFile(home() / "OKVSE.DAT", "old\r\n");
    CycleForm form;
    // The exit code is left unchecked because the wrong-line row ends with 1.
    runCycle(form, c.before + "W;0;" + c.file + ";+F2\r\n");
    ASSERT_FALSE(form.started.empty());
    // The status file as it stood when the last transfer was started.
    EXPECT_EQ(form.started.back().statusFile, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFile, ::testing::ValuesIn(kStatusCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(RecordedCycle, StatusFilesOfAnEarlierCycleAreDeletedAtTheStart)
{
    // Both status names from an earlier cycle are planted, and both must be gone.
    writeFile(home() / "OK.DAT", "OK\r\n");
    writeFile(home() / "OKVSE.DAT", "NE\r\n");
    CycleForm form;
    EXPECT_EQ(runCycle(form, "R;0;A.DAT;\r\n"), 0);
    ASSERT_EQ(form.started.size(), 1u);
    EXPECT_EQ(form.started[0].statusFile, "");
    EXPECT_FALSE(fs::exists(home() / "OK.DAT"));
}

// --- program lines --------------------------------------------------------------

TEST_F(RecordedCycle, ProgramWithoutWaitFileEndsItsWaitAtTheFirstCheck)
{
    // The program is found in bin under the home directory, though the line names that directory
    // with a backslash.
    writeProgram(home() / "bin" / "run.sh", "started.txt");
    CycleForm form;
    const QString caption = QStringLiteral("Dnevnik (LOG.txt)");
    // NEVER.FLG is never created, so there is nothing to wait for and the receive line runs next.
    EXPECT_EQ(runCycle(form, "X;bin\\;run.sh;NEVER.FLG\r\nR;0;A.DAT;\r\n"), 0);
    EXPECT_EQ(form.started.size(), 1u);
    EXPECT_TRUE(appears(home() / "bin" / "started.txt"));
    // Afterwards the log caption is back to its usual text and the bar is hidden.
    EXPECT_EQ(form.LabelLog->text(), caption);
    EXPECT_FALSE(form.ProgressBar1->isVisible());
}

struct WaitCase {
    const char *name;
    const char *language;
    const char *caption;
};

void PrintTo(const WaitCase &c, std::ostream *os) { *os << c.name; }

class ProgramWait : public RecordedCycle, public ::testing::WithParamInterface<WaitCase> { };

TEST_P(ProgramWait, LastsWhileTheWaitFileExistsWithRedLabelAndMovingBar)
{
    // sDOWN picks the language of the waiting caption.
    store({{"sDOWN", GetParam().language}});
    const fs::path dir = home() / "office";
    writeProgram(dir / "run.sh", "started.txt");
    const fs::path waitFile = dir / "WAIT.FLG";
    writeFile(waitFile, "");

    CycleForm form;
    QString captionDuring;
    bool barShown = false;
    QColor labelColour;
    int barValue = -1;
    bool waitFileAtRun = true;
    // Runs just before the receive line is recorded; by then the wait file must be gone.
    form.beforeRun = [&] { waitFileAtRun = fs::exists(waitFile); };
    // The office program's part: look at the window, then remove the file.
    QTimer::singleShot(300, &form, [&] {
        captionDuring = form.LabelLog->text();
        barShown = form.ProgressBar1->isVisible();
        labelColour = form.LabelLog->palette().color(QPalette::Window);
        barValue = form.ProgressBar1->value();
        fs::remove(waitFile);
    });
    const QString previous = QStringLiteral("Dnevnik (LOG.txt)");
    const std::string cycle = "X;" + dir.string() + "/;run.sh;WAIT.FLG\r\nR;0;A.DAT;\r\n";
    EXPECT_EQ(runCycle(form, cycle), 0);

    EXPECT_EQ(captionDuring, QString::fromUtf8(GetParam().caption));
    EXPECT_TRUE(barShown);
    // The label is red while the cycle waits.
    EXPECT_EQ(labelColour, QColor(255, 0, 0));
    // The bar has moved past its starting value of 2 and stays at most 99.
    EXPECT_GT(barValue, 2);
    EXPECT_LE(barValue, 99);
    ASSERT_EQ(form.started.size(), 1u);
    EXPECT_FALSE(waitFileAtRun);
    EXPECT_TRUE(appears(dir / "started.txt"));
    // Afterwards the caption and the red colour are undone.
    EXPECT_NE(form.LabelLog->text(), captionDuring);
    EXPECT_NE(form.LabelLog->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(form.ProgressBar1->isVisible());
}

// sDOWN "0" gives the Slovenian caption and "1" the Croatian one.
const WaitCase kWaitCases[] = {
    {"slovenian", "0", "CAKAM ZUN.PROG."},
    {"croatian", "1", "CEKAM PROGRAM"},
};

INSTANTIATE_TEST_SUITE_P(Languages, ProgramWait, ::testing::ValuesIn(kWaitCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(RecordedCycle, MissingProgramIsMessage39AndEndsTheCycle)
{
    fs::create_directories(home() / "bin");
    CycleForm form;
    // The receive line with mask 6 runs, the missing program ends the cycle, and the send line
    // after it never starts.
    EXPECT_EQ(runCycle(form, "R;6;A.DAT;\r\nX;bin\\;NIC.SH;W.FLG\r\nW;0;B.DAT;+F1\r\n"), 1);
    EXPECT_EQ(form.started.size(), 1u); // the line after it does not run
    EXPECT_TRUE(logged(messageTitleText(39)));
    EXPECT_TRUE(logged("Ne najdem programa 'NIC.SH'"));
    // The log names the directory as the line wrote it.
    EXPECT_TRUE(logged("bin\\"));
    // The flags are all off again once the cycle ends early.
    EXPECT_EQ(form.flagTexts(), "000000"); // the mask of the first line is undone
}

// --- failures of the cycle itself ---------------------------------------------------

TEST_F(RecordedCycle, MissingCycleFileIsMessage36AndEndsTheProgram)
{
    CycleForm form;
    form.recordRuns = true;
    // A missing cycle file ends the program with 1 before any line runs, and its name is logged.
    EXPECT_EQ(load(form, QStringLiteral("NONE.KRG 0")), 1);
    EXPECT_TRUE(form.started.empty());
    EXPECT_TRUE(logged(messageTitleText(36)));
    EXPECT_TRUE(logged("NONE.KRG"));
}

TEST_F(RecordedCycle, ProgramThatCannotBeStartedIsMessage36)
{
    fs::create_directories(home() / "bin");
    // Plain text without execute permission cannot be started.
    writeFile(home() / "bin" / "plain.txt", "not a program\n"); // no execute permission
    fs::permissions(
        home() / "bin" / "plain.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    CycleForm form;
    EXPECT_EQ(runCycle(form, "X;bin/;plain.txt;W.FLG\r\nR;0;A.DAT;\r\n"), 1);
    // The receive line after it never runs, so the failed start ends the cycle.
    EXPECT_TRUE(form.started.empty());
    EXPECT_TRUE(logged(messageTitleText(36)));
}

} // namespace
} // namespace dalvex::test
