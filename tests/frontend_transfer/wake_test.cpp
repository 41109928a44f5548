// The wake test: "WAKE" on the wake-up line until the terminal answers,
// bounded in time, cancellable, and saying how it ended.
#include "transfer_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace dalvex::test {
namespace {

TEST_F(TransferTest, WakeTestPutsTheTerminalsAnswerIntoTheFileNameField)
{
    // The terminal is told to answer "x0" to the wake call. The test expects that answer in the
    // file-name field, the button enabled again, the wake line closed, and the terminal to have
    // received "WAKE" exactly once before it exits with 0.
    NorvisimProcess &sim = startTerminal({"--wake-answer", "x0", "--timeout", "10"});
    TransferForm form;
    // load returns -1 when the window loaded and the program did not end. Every test here requires
    // that before it drives the form.
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 300; // about ten seconds at most
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QStringLiteral("x0"));
    EXPECT_TRUE(form.CommandExec->isEnabled());
    EXPECT_FALSE(form.runs().wakeLine.isOpen());
    // The box, in batch mode: its text says what the answer is.
    EXPECT_NE(textLog(form).find("Odgovor terminala na klic WAKE: x0"), std::string::npos) << textLog(form);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    // One received "WAKE" shows that the form stops calling once it is answered, rather than using
    // up all 300 repeats.
    EXPECT_EQ(sim.count("rx WAKE"), 1);
}

TEST_F(TransferTest, WakeTestWithoutAnswerEndsAfterItsRepeats)
{
    // A terminal that only receives files never answers "WAKE".
    startReceivingTerminal(1);
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    // A stale name is set first, so an empty field afterwards proves that an unanswered test
    // clears it.
    form.TextFileName->setText(QStringLiteral("old"));
    form.runs().wakeTestRepeats = 5;
    // The beep count is read before the click, so beeps from loading do not count. The unanswered
    // end must add exactly one.
    const int beeps = form.beeps;
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QString());
    EXPECT_TRUE(form.CommandExec->isEnabled());
    EXPECT_EQ(form.beeps, beeps + 1);
}

TEST_F(TransferTest, WakeTestWithoutALineDoesNotCallAndSaysWhy)
{
    TransferForm form; // port 1 names no device
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 90000; // would be 45 minutes on an open line
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QString());
    EXPECT_TRUE(form.CommandExec->isEnabled());
    // The message must name port 1 and the path it points to under the sandbox root. This shows
    // that the open failed and that no call was made.
    const std::string device = (root() / "no-such-port").string();
    EXPECT_NE(textLog(form).find("Vrat 1 (" + device + ") ni mogoce odpreti: naprava ne obstaja"), std::string::npos)
        << textLog(form);
}

TEST_F(TransferTest, WakeTestEndsAtItsTimeBoundAndSaysSo)
{
    startReceivingTerminal(1); // never answers "WAKE"
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 90000; // only the time bound ends it
    // With 90000 repeats only this 2-second bound can stop the loop, and the log line must name
    // the same 2 s.
    form.runs().wakeTestSeconds = 2;
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QString());
    EXPECT_FALSE(form.runs().wakeLine.isOpen());
    EXPECT_NE(textLog(form).find("ni odgovoril na klic WAKE v 2 s."), std::string::npos) << textLog(form);
}

// Ways to stop a running test from the window: the button (now a cancel
// button), Escape, closing the window, and a termination signal.
struct CancelCase {
    const char *name;
    std::function<void(TransferForm &)> stop;
    // True when this way of stopping also ends the program, so command returns an exit code other
    // than -1.
    bool programEnds;
};

// Runs FreesTheLineAtOnce once for each row of kCancelCases.
class WakeTestCancel : public TransferTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(WakeTestCancel, FreesTheLineAtOnce)
{
    const CancelCase &c = GetParam();
    startReceivingTerminal(1);
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 90000; // minutes without a cancel
    const QString caption = form.CommandExec->text();
    QString captionWhileRunning;
    bool lineOpenWhileRunning = false;
    bool transfersOffWhileRunning = false;
    // The single-shot timer fires 300 ms into the run, inside the event loop that the click keeps
    // turning. It records the caption, the line and the transfer buttons before stopping the run,
    // because after the click returns they are already restored.
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        captionWhileRunning = form.CommandExec->text();
        lineOpenWhileRunning = form.runs().wakeLine.isOpen();
        transfersOffWhileRunning = !form.CommandDownload->isEnabled() && !form.CommandUpload->isEnabled();
        c.stop(form);
    });
    stopper.start(300);
    // command runs the click and returns the program's exit code, or -1 when the program did not
    // end.
    const int exit = command([&] { form.CommandExec_Click(); });
    EXPECT_EQ(exit != -1, c.programEnds) << exit;
    EXPECT_EQ(captionWhileRunning, QStringLiteral("PREKINI TEST"));
    EXPECT_TRUE(lineOpenWhileRunning);
    EXPECT_TRUE(transfersOffWhileRunning);
    EXPECT_FALSE(form.runs().wakeTestRunning());
    EXPECT_FALSE(form.runs().wakeLine.isOpen());
    EXPECT_EQ(form.CommandExec->text(), caption);
    EXPECT_NE(textLog(form).find("Test terminala prekinjen."), std::string::npos) << textLog(form);
}

const CancelCase kCancelCases[] = {
    {"button_again", [](TransferForm &f) { f.CommandExec->click(); }, false},
    {"escape",
        [](TransferForm &f) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&f, &escape);
        },
        false},
    {"window_closed", [](TransferForm &f) { f.close(); }, true},
    {"termination_signal", [](TransferForm &f) { f.requestEnd(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, WakeTestCancel, ::testing::ValuesIn(kCancelCases),
    [](const auto &row) { return std::string(row.param.name); });

// After answering the wake call, the terminal must still take the download. So the wake test has
// to leave the line free for the transfer that follows it.
TEST_F(TransferTest, NorvisimAnswersWakeBeforeItsTransfer)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess &sim =
        startTerminal({"--receive", terminalDir().string(), "--wake-answer", "x0", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 300;
    form.CommandExec_Click();
    ASSERT_EQ(form.TextFileName->text(), QStringLiteral("x0"));
    // The answer is replaced by the real file name before the download, since the wake test left
    // "x0" in the field.
    form.TextFileName->setText(QStringLiteral("ONE.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(readFile(terminalDir() / "ONE.DAT"), "12345\r\n");
}

} // namespace
} // namespace dalvex::test
