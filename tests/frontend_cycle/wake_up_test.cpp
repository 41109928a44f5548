// Wake-up mode against norvisim: "WAKE" on the line until the terminal
// answers; a ready answer runs the cycle and the mode waits again; the mode
// ends only when the window is closed.
#include "cycle_fixture.h"
#include "message_lookup.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace dalvex::test {
namespace {

using namespace std::chrono_literals;

// Closes the window once `done` holds (looked at every 50 ms) or after
// 20 seconds at the latest, so a mode that never gets there still ends.
class CloseWhen {
public:
    CloseWhen(FormMain &form, std::function<bool()> done)
        : m_done(std::move(done))
    {
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, &form, [this, &form] {
            if (m_done()) {
                m_reached = true;
                m_poll.stop();
                form.close();
            }
        });
        m_poll.start();
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &form, [this, &form] {
            m_poll.stop();
            form.close();
        });
        m_deadline.start(20000);
    }
    bool reached() const { return m_reached; }

private:
    std::function<bool()> m_done;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_reached = false;
};

TEST_F(CycleTest, ReadyAnswerRunsTheCycleAndWaitsAgain)
{
    writeFile(home() / "ONE.DAT", "12345\r\n");
    writeFile(home() / "A.KRG", "W;0;ONE.DAT;+F5\r\n");
    // A second transfer keeps the terminal (and its line) there after the
    // first, so the mode can open the line again.
    NorvisimProcess &terminal = startTerminal(
        {"--wake-answer", "x0", "--receive", terminalDir().string(), "--transfers", "2", "--timeout", "20"});
    CycleForm form;
    bool reopened = false;
    bool calling = false;
    bool lineFreeDuringCycle = false;
    form.beforeRun = [&] { lineFreeDuringCycle = !form.runs().wakeLine.isOpen() && !form.TimerWKP->isActive(); };
    form.afterCycle = [&] {
        // Looked at once the mode is back to waiting.
        QTimer::singleShot(200, &form, [&] {
            reopened = form.runs().wakeLine.isOpen();
            calling = form.TimerWKP->isActive();
        });
    };
    CloseWhen closer(form, [&] { return form.cycles == 1 && reopened; });
    EXPECT_EQ(load(form, QStringLiteral("A.WKP 0")), 0);
    EXPECT_TRUE(closer.reached());
    EXPECT_EQ(form.cycles, 1);
    EXPECT_TRUE(lineFreeDuringCycle);
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(calling);
    EXPECT_FALSE(form.CommandDownload->isEnabled());
    EXPECT_FALSE(form.CommandUpload->isEnabled());
    EXPECT_FALSE(form.CmdIZLAZ->isEnabled());
    EXPECT_FALSE(form.runs().wakeLine.isOpen()); // closed on the way out
    EXPECT_EQ(readFile(terminalDir() / "ONE.DAT"), "12345\r\n");
    EXPECT_EQ(terminal.count("rx WAKE"), 1);
    EXPECT_TRUE(form.runState().wakeUp);
    EXPECT_TRUE(form.runState().wakeCyclePath.endsWith(QLatin1String("A.KRG")));
}

struct AnswerCase {
    const char *name;
    const char *answer;
    int message; // logged for the answer
};

void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class WakeAnswer : public CycleTest, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(WakeAnswer, IsReportedAndTheModeGoesOnWaiting)
{
    const AnswerCase &c = GetParam();
    writeFile(home() / "A.KRG", "W;0;ONE.DAT;+F5\r\n");
    startTerminal({"--wake-answer", c.answer, "--timeout", "20"});
    CycleForm form;
    CloseWhen closer(form, [&] { return logged(messageTitleText(c.message)); });
    EXPECT_EQ(load(form, QStringLiteral("A.WKP 0")), 1);
    EXPECT_TRUE(closer.reached());
    EXPECT_EQ(form.cycles, 0);
    EXPECT_TRUE(logged("Napaka v WakeUp funkciji!"));
}

const AnswerCase kAnswerCases[] = {
    {"one_character", "x", 42},
    {"other_second_character", "x5", 42},
    {"no_wake_up_program", "x1", 41},
};

INSTANTIATE_TEST_SUITE_P(Answers, WakeAnswer, ::testing::ValuesIn(kAnswerCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(CycleTest, UnexpectedAnswerIsOnlyLogged)
{
    startTerminal({"--wake-answer", "x", "--timeout", "20"});
    CycleForm form;
    CloseWhen closer(form, [&] { return logged(messageTitleText(42)); });
    load(form, QStringLiteral("A.WKP 0"));
    EXPECT_TRUE(closer.reached());
    EXPECT_EQ(form.TextLog->toPlainText().indexOf(messageTitle(42)), -1);
}

TEST_F(CycleTest, WakeUpWithoutALineIsMessage36AndEnds)
{
    writeFile(home() / "A.KRG", "W;0;ONE.DAT;+F5\r\n");
    CycleForm form; // port 1 names no device
    EXPECT_EQ(load(form, QStringLiteral("A.WKP 0")), 1);
    EXPECT_TRUE(logged(messageTitleText(36)));
    EXPECT_EQ(form.cycles, 0);
    EXPECT_FALSE(form.TimerWKP->isActive());
}

} // namespace
} // namespace dalvex::test
