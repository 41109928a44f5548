// The wake test: "WAKE" on the wake-up line until the terminal answers.
#include "transfer_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace dalvex::test {
namespace {

TEST_F(TransferTest, WakeTestPutsTheTerminalsAnswerIntoTheFileNameField)
{
    NorvisimProcess &sim = startTerminal({"--wake-answer", "x0", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 300; // about ten seconds at most
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QStringLiteral("x0"));
    EXPECT_TRUE(form.CommandExec->isEnabled());
    EXPECT_FALSE(form.runs().wakeLine.isOpen());
    EXPECT_NE(textLog(form).find("x0"), std::string::npos); // the box, in batch mode
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(sim.count("rx WAKE"), 1);
}

TEST_F(TransferTest, WakeTestWithoutAnswerEndsAfterItsRepeats)
{
    // A terminal that only receives files never answers "WAKE".
    startReceivingTerminal(1);
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.TextFileName->setText(QStringLiteral("old"));
    form.runs().wakeTestRepeats = 5;
    const int beeps = form.beeps;
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QString());
    EXPECT_TRUE(form.CommandExec->isEnabled());
    EXPECT_EQ(form.beeps, beeps + 1);
}

TEST_F(TransferTest, WakeTestWithoutALineDoesNotCall)
{
    TransferForm form; // port 1 names no device
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 90000; // would be 45 minutes on an open line
    form.CommandExec_Click();
    EXPECT_EQ(form.TextFileName->text(), QString());
    EXPECT_TRUE(form.CommandExec->isEnabled());
}

TEST_F(TransferTest, NorvisimAnswersWakeBeforeItsTransfer)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess &sim = startTerminal(
        {"--receive", terminalDir().string(), "--wake-answer", "x0", "--timeout", "10"});
    TransferForm form;
    ASSERT_EQ(load(form), -1);
    form.runs().wakeTestRepeats = 300;
    form.CommandExec_Click();
    ASSERT_EQ(form.TextFileName->text(), QStringLiteral("x0"));
    form.TextFileName->setText(QStringLiteral("ONE.DAT"));
    form.TextOptions->setText(QStringLiteral("+F5"));
    EXPECT_EQ(command([&] { form.CommandDownload_Click(); }), -1);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(readFile(terminalDir() / "ONE.DAT"), "12345\r\n");
}

} // namespace
} // namespace dalvex::test
