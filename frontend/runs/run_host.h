// What the runs need from the window, and nothing more: the on-screen log,
// boxes and beeps (MessageSink), a question, event processing while a run
// waits, and the controls a run switches. A run never ends the program: it
// returns RunOutcome::EndProgram and its caller does.
//
// The window implements it; a test can implement it without a window.
#pragma once

#include "messages.h"

#include <QString>

class QWidget;

namespace dalvex {

class RunHost : public MessageSink {
public:
    // The operator's answer to `prompt`; empty when cancelled.
    virtual QString ask(const QString &prompt, const QString &title) = 0;
    // A box with no icon; in batch mode its text goes to the on-screen log.
    virtual void showPlainBox(const QString &title, const QString &text) = 0;
    // Handles the window's pending events once.
    virtual void processEvents() = 0;
    // The window the engine's progress window belongs to.
    virtual QWidget *engineOwner() = 0;

    // The option mask a run applied (> 0: its bits are marked), or 0 to
    // show the window's own settings only.
    virtual void showCycleMask(int mask, int markedMask) = 0;
    // The caption and the moving bar while an office program is waited for;
    // `percent` < 0 ends the display.
    virtual void showProgramWait(const QString &caption, int percent) = 0;
    // Wake-up mode: the transfer and exit commands are off for good, the
    // wake-up timer calls the terminal while `calling` is on.
    virtual void enterWakeUpMode() = 0;
    virtual void setWakeTimer(bool calling) = 0;
    // While `deferred`, a close of the window only sets closeRequested();
    // otherwise it ends the program at once.
    virtual void deferClose(bool deferred) = 0;
    virtual bool closeRequested() const = 0;

    // An engine call is running; a close or a termination signal meanwhile
    // only asks the engine to abort and is answered once the call returned.
    virtual void setTransferRunning(bool running) = 0;
    virtual bool endRequested() const = 0;
};

} // namespace dalvex
