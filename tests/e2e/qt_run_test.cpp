// The engine called from a Qt program: the progress window, events handled
// while the engine waits, re-entry refused, and an abort seen before the
// first byte.
#include "engine_fixture.h"
#include "result.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zumo::test {
namespace {

using namespace zumo::engine;

QDialog *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle().startsWith("Pr. na  "))
            return dialog;
    }
    return nullptr;
}

class QtCaller : public EngineRun {
protected:
    void SetUp() override
    {
        std::string content;
        for (int i = 0; i < 30; ++i)
            content += "ABCDE\r\n";
        writeFile(dir() / "DATA.TXT", content);
        owner.show();
    }
    std::string sendOptions() const { return "+p1 +F5 " + quoted(dir() / "DATA.TXT"); }

    QWidget owner;
};

TEST_F(QtCaller, ProgressWindowShowsDuringTheRunAndGoesAfter)
{
    startReceivingTerminal({"--reply-delay", "10"});
    QString caption;
    QTimer::singleShot(150, [&] {
        if (QDialog *w = progressWindow())
            caption = w->windowTitle();
    });
    EXPECT_EQ(ExecZumo(&owner, sendOptions().c_str(), result), Er_NOERROR);
    EXPECT_EQ(caption, "Pr. na  TERMIN.");
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(terminalExit(), 0);
}

TEST_F(QtCaller, SecondCallFromAnEventIsRefusedAndTheRunCompletes)
{
    startReceivingTerminal({"--reply-delay", "10"});
    int second = -1;
    QTimer::singleShot(100, [&] {
        char other[100] = "x";
        second = ExecZumo(&owner, "+p2 +R X.TXT", other);
    });
    EXPECT_EQ(ExecZumo(&owner, sendOptions().c_str(), result), Er_NOERROR);
    EXPECT_EQ(second, Er_SENDING);
    EXPECT_EQ(terminalExit(), 0);
    EXPECT_EQ(readFile(terminalDir() / "DATA.TXT"), readFile(dir() / "DATA.TXT"));
}

TEST_F(QtCaller, ReceivingRunAnswers61ToASecondCall)
{
    std::filesystem::create_directories(dir() / "t");
    writeFile(dir() / "t" / "R.TXT", std::string("12345\r\n") + "67890\r\n");
    startSendingTerminal((dir() / "t" / "R.TXT").string(), {"--fields", "5", "--reply-delay", "150"});
    int second = -1;
    QString caption;
    QTimer::singleShot(100, [&] {
        char other[100] = "x";
        second = ExecZumo(&owner, "+p2 X.TXT", other);
        if (QDialog *w = progressWindow())
            caption = w->windowTitle();
    });
    EXPECT_EQ(ExecZumo(&owner, ("+p1 +R " + quoted(dir() / "R.TXT")).c_str(), result), Er_NOERROR);
    EXPECT_EQ(second, Er_RECEIVING);
    EXPECT_EQ(caption, "Pr. na  PC       ");
}

TEST_F(QtCaller, AbortPostedBeforeTheRunEndsItWithoutAByte)
{
    startReceivingTerminal();
    QTimer::singleShot(0, [] { AbortZumo(); });
    std::snprintf(result, sizeof result, "untouched");
    EXPECT_EQ(ExecZumo(&owner, sendOptions().c_str(), result), Er_ABORT);
    EXPECT_EQ(terminal().count("rx"), 0);
    EXPECT_STREQ(result, "untouched");
}

TEST_F(QtCaller, AbortButtonEndsTheRunWith90AfterEot)
{
    startReceivingTerminal({"--reply-delay", "20"});
    bool clicked = false;
    QTimer::singleShot(200, [&] {
        if (QDialog *w = progressWindow()) {
            for (auto *button : w->findChildren<QAbstractButton *>()) {
                if (button->text() == "Abort") {
                    button->click();
                    clicked = true;
                }
            }
        }
    });
    EXPECT_EQ(ExecZumo(&owner, ("+p1 +V2 " + sendOptions().substr(4)).c_str(), result), Er_ABORT);
    EXPECT_TRUE(clicked);
    terminalExit();
    EXPECT_NE(terminal().count("rx EOT"), 0);
}

TEST_F(QtCaller, NoWindowWithV0)
{
    startReceivingTerminal({"--reply-delay", "10"});
    bool seen = false;
    QTimer::singleShot(100, [&] { seen = progressWindow() != nullptr; });
    EXPECT_EQ(ExecZumo(&owner, ("+V0 " + sendOptions()).c_str(), result), Er_NOERROR);
    EXPECT_FALSE(seen);
}

} // namespace
} // namespace zumo::test
