// The engine called from a Qt program: the progress window, events handled
// while the engine waits, re-entry refused, and an abort seen before the
// first byte.
#include "engine_fixture.h"
#include "result.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace zumo::test {
namespace {

using namespace zumo::core;

// Looks through the top-level widgets for a visible dialog whose caption starts with the progress
// prefix and returns null when there is none. The tests use it both to read the caption in the
// middle of a run and to check that the window is gone afterwards.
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
    // Writes 30 records of five characters plus CRLF and shows the owner before any test calls
    // ExecZumo with it.
    void SetUp() override
    {
        std::string content;
        for (int i = 0; i < 30; ++i)
            content += "ABCDE\r\n";
        writeFile(dir() / "DATA.TXT", content);
        owner.show();
    }
    // Sends on port 1 with one five-character field; the abort test drops the first four
    // characters, "+p1 ", so that it can put "+V2" after the port.
    std::string sendOptions() const { return "+p1 +F5 " + quoted(dir() / "DATA.TXT"); }

    QWidget owner;
};

TEST_F(QtCaller, ProgressWindowShowsDuringTheRunAndGoesAfter)
{
    startReceivingTerminal({"--reply-delay", "10"});
    QString caption;
    // The header plus 30 records, each answered after 10 ms, take roughly 300 ms, so this 150 ms
    // timer falls inside the run. It fires only if the engine lets events through while it waits.
    QTimer::singleShot(150, [&] {
        if (QDialog *w = progressWindow())
            caption = w->windowTitle();
    });
    EXPECT_EQ(ExecZumo(&owner, sendOptions().c_str(), result), Er_NOERROR);
    EXPECT_EQ(caption, "Pr. na  TERMIN.");
    // The window must already be closed when ExecZumo returns.
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(terminalExit(), 0);
}

TEST_F(QtCaller, SecondCallFromAnEventIsRefusedAndTheRunCompletes)
{
    startReceivingTerminal({"--reply-delay", "10"});
    int second = -1;
    // The second call is made from an event handler during the run, and it asks to receive on
    // another port. It is still refused with the sending code, because it is the running transfer
    // that decides the answer.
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
    // Two records answered after 150 ms keep the receive going past the 100 ms timer.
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
    // A zero-delay timer fires at the first event the engine lets through, before any byte goes
    // out. Presetting the buffer shows that an abort leaves it unwritten.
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
    // The Abort button is clicked 200 ms in, while 20 ms replies keep the run going. The terminal
    // must still have received an EOT, so the engine closes the link before it reports the abort.
    EXPECT_EQ(ExecZumo(&owner, ("+p1 +V2 " + sendOptions().substr(4)).c_str(), result), Er_ABORT);
    EXPECT_TRUE(clicked);
    terminalExit();
    EXPECT_NE(terminal().count("rx EOT"), 0);
}

// Counts every dialog shown while it lives: a Show event reaches the
// application's filters at once, whether or not the run lets events through.
class ShownDialogs : public QObject {
public:
    // An application-wide filter sees the events of every object, including dialogs the engine
    // creates itself.
    ShownDialogs() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownDialogs() override { QCoreApplication::instance()->removeEventFilter(this); }
    ShownDialogs(const ShownDialogs &) = delete;
    ShownDialogs &operator=(const ShownDialogs &) = delete;
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched) != nullptr)
            ++count;
        // Returning false only watches the event; the dialog still gets its Show.
        return false;
    }
};

struct WindowCase {
    const char *name;
    const char *option; // the progress option in front of the others
    bool window;
};

class ProgressOption : public QtCaller, public ::testing::WithParamInterface<WindowCase> { };

// The same watch sees the window of an ordinary run, so seeing none under
// +V0 means there was none.
TEST_P(ProgressOption, ShowsTheWindowOrNone)
{
    startReceivingTerminal({"--reply-delay", "10"});
    ShownDialogs shown;
    EXPECT_EQ(ExecZumo(&owner, (GetParam().option + sendOptions()).c_str(), result), Er_NOERROR);
    // Compares only whether any dialog was shown, so other dialogs counted during a windowed run
    // do not change the result.
    EXPECT_EQ(shown.count > 0, GetParam().window) << shown.count << " dialogs shown";
    EXPECT_EQ(terminalExit(), 0);
}

const WindowCase kWindowCases[] = {
    {"no_window_with_v0", "+V0 ", false},
    {"window_by_default", "", true},
};

INSTANTIATE_TEST_SUITE_P(Runs, ProgressOption, ::testing::ValuesIn(kWindowCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
