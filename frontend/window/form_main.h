// FormMain: the operator's main window. Its controls (MainControls) are
// built once; the settings half (SettingsPanel) stores each setting the
// moment its control changes; the command buttons hand their fields to Runs,
// and the runs reach the window back through RunHost, shown by RunDisplay.
//
//   Form_Load        start-up: settings -> single instance -> show -> engine
//                    check -> language -> command line (after an unattended
//                    run the program ends)
//   Form_Unload      shutdown from every exit: abort a running transfer,
//                    delete the identity work files, end the process with
//                    exit code 1 when a catalogue message or failed transfer
//                    was reported, else 0
//
// A second copy ends at once with exit code 2.
#pragma once

#include "main_controls.h"
#include "messages.h"
#include "run_display.h"
#include "runs.h"
#include "settings_panel.h"
#include "settings_store.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace dalvex {

inline constexpr int kExitSecondCopy = 2;

// Thrown by the shutdown when the process-ending hook returns (tests keep
// the process alive that way); never reaches the event loop in the program.
struct ProgramEnd {
    int exitCode;
};

// Makes the runs of a window; tests hand in runs that record.
using RunsFactory = std::function<std::unique_ptr<Runs>(RunHost &, Messages &)>;

class SingleInstance;
class TerminationSignals;

class FormMain : public QMainWindow, public MainControls, public RunHost {
    Q_OBJECT

public:
    explicit FormMain(const RunsFactory &makeRuns = {}, QWidget *parent = nullptr);
    ~FormMain() override;

    // --- start-up and shutdown -------------------------------------------
    void Form_Load();
    [[noreturn]] void Form_Unload();
    // Closing the window, SIGTERM and SIGHUP: during a transfer the engine is
    // asked to abort and the program ends once the engine has returned (so
    // the terminal gets its EOT and no temporary file stays); otherwise the
    // program ends at once.
    void requestEnd();
    void ProcessCommandLine();
    void CmdIZLAZ_Click();
    void Update_Click();
    void TimerWKP_Timer();

    // The argument text of the command line (main joins the arguments with
    // one blank; items are never quoted).
    QString commandLine;
    // Ends the process; the default flushes and exits without unwinding.
    std::function<void(int exitCode)> endProcess;

    // --- commands and menus -------------------------------------------------
    void CommandDownload_Click();
    void CommandUpload_Click();
    void CommandExec_Click();
    void CmdFilek_Click();
    void TextFileName_DblClick();
    void TextOptions_DblClick();
    void mnuLOG_Click();
    void mnuNAV_Click();
    void menuPROG_Click();
    // Mask > 0 sets the six run flags from its bits and marks their boxes red;
    // 0 keeps the window's settings.
    void ApplyCycleMask(int mask) { m_runs->applyCycleMask(mask); }

    SettingsPanel &settingsPanel() { return *m_panel; }
    Runs &runs() { return *m_runs; }
    RunOptions &options() { return m_runs->options; }
    RunState &runState() { return m_runs->state; }
    Messages &messages() { return m_messages; }

    // --- RunHost -------------------------------------------------------------
    void appendTextLog(const QString &text) override { m_display.appendLog(text); }
    void showMessageBox(const QString &title, const QString &text, MessageIcon icon) override
    {
        m_display.messageBox(title, text, icon);
    }
    void beep() override;
    QString ask(const QString &prompt, const QString &title) override;
    void showPlainBox(const QString &title, const QString &text) override
    {
        m_display.plainBox(title, text, m_messages.batchMode);
    }
    void processEvents() override;
    QWidget *engineOwner() override { return this; }
    void showCycleMask(int mask, int markedMask) override { markCycleMask(mask, markedMask); }
    void showProgramWait(const QString &caption, int percent) override { m_display.programWait(caption, percent); }
    void enterWakeUpMode() override;
    void setWakeTimer(bool calling) override;
    void deferClose(bool deferred) override { m_closeDeferred = deferred; }
    bool closeRequested() const override { return m_closeRequested; }
    void setTransferRunning(bool running) override { m_transferRunning = running; }
    bool endRequested() const override { return m_endRequested; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    // Start-up up to the command line: settings, one copy, show, engine.
    void loadAndShow();
    void endIfAnotherCopy();

    SettingsStore m_settings;
    Messages m_messages{*this};
    std::unique_ptr<Runs> m_runs;
    std::unique_ptr<SettingsPanel> m_panel;
    RunDisplay m_display{*this, *this};
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_closeDeferred = false;
    bool m_closeRequested = false;
    bool m_transferRunning = false;  // inside an engine call
    bool m_endRequested = false;     // end once the engine call returns
    bool m_endAfterWakeTest = false; // end once the wake test closed its line
};

} // namespace dalvex
