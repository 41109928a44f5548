// FormMain: the operator's main window. It builds the controls, stores each
// setting the moment its control changes, and hands every run to Runs with
// the values of its fields; the runs reach it back through RunHost.
//
//   Form_Load        start-up: settings -> single instance -> show -> engine
//                    check -> language -> command line (an unattended run
//                    ends the process from inside it)
//   Form_Unload      shutdown from every exit: abort a running transfer,
//                    delete the identity work files, end the process with
//                    exit code 1 when a catalogue message or failed transfer
//                    was reported, else 0
//   loadSettings     the stored settings (readStoredSettings) applied through
//                    the controls' handlers
//   ZapisPODATKOV    the port options that open every engine option string
//
// A second copy ends at once with exit code 2.
#pragma once

#include "command_line.h"
#include "line_split.h"
#include "messages.h"
#include "runs.h"
#include "settings_store.h"
#include "stored_settings.h"

#include <QMainWindow>
#include <QPalette>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace dalvex {

inline constexpr int kExitSecondCopy = 2;
// Catalogue message of an updater that cannot be started.
inline constexpr int kUpdaterNotStarted = 44;

// Makes the runs of a window; tests hand in runs that record.
using RunsFactory = std::function<std::unique_ptr<Runs>(RunHost &, Messages &)>;

class SingleInstance;
class TerminationSignals;

class FormMain : public QMainWindow, public RunHost {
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

    // --- settings ---------------------------------------------------------
    // Reads every key in order and applies it; true when a port, speed,
    // infrared or language value was wrong.
    bool loadSettings();
    void ZapisPODATKOV();
    void OptCom_Click(int index);
    void OptHITROST_Click(int index);
    void CheckJET_Click();
    void CheckPosACTIVE_Click();
    void CheckSprACTIVE_Click();
    void CheckProgOutACT_Click();
    void CheckProgInACT_Click();
    void CheckPosVNOS_Click();
    void CheckSprVNOS_Click();
    void CheckProgOutVNOS_Click();
    void CheckProgInVNOS_Click();
    void CheckIdVnos_Click();
    void CheckIDpreverjanje_Click();
    void CheckArhivaIN_Click();
    void CheckArhivaOut_Click();
    void TextFileName_DblClick();
    void TextOptions_DblClick();
    void CmdFilek_Click();
    void disableEmptyActiveBoxes();
    // False, with message 43, when a path holds a double quote.
    bool acceptablePath(const QString &path);

    // --- language and help menu ---------------------------------------------
    void mnuSLO_Click();
    void mnuCRO_Click();
    void mnuLOG_Click();
    void mnuNAV_Click();
    void menuPROG_Click();

    // --- transfer runs ------------------------------------------------------
    void CommandDownload_Click();
    void CommandUpload_Click();
    void CommandExec_Click();
    // Mask > 0 sets the six run flags from its bits and marks their boxes red;
    // 0 keeps the window's settings. Either way lblIZPIS shows
    // "<mask of the check boxes>/<mask>".
    void ApplyCycleMask(int mask);
    int currentMask() const;

    Runs &runs() { return *m_runs; }
    RunOptions &options() { return m_runs->options; }
    RunState &runState() { return m_runs->state; }

    // --- RunHost -------------------------------------------------------------
    void appendTextLog(const QString &text) override;
    void showMessageBox(const QString &title, const QString &text, MessageIcon icon) override;
    void beep() override;
    QString ask(const QString &prompt, const QString &title) override;
    void showPlainBox(const QString &title, const QString &text) override;
    void processEvents() override;
    QWidget *engineOwner() override { return this; }
    void showCycleMask(int mask, int markedMask) override;
    void showProgramWait(const QString &caption, int percent) override;
    void enterWakeUpMode() override;
    void setWakeTimer(bool calling) override;
    void deferClose(bool deferred) override;
    bool closeRequested() const override { return m_closeRequested; }
    [[noreturn]] void endProgram() override { Form_Unload(); }
    void setTransferRunning(bool running) override { m_transferRunning = running; }
    bool endRequested() const override { return m_endRequested; }

    Messages &messages() { return m_messages; }
    SettingsStore &settings() { return m_settings; }

    // --- state other parts read -------------------------------------------
    int port = 1;
    int speed = 115200;
    int infrared = 0;
    int language = 0;
    bool severalCopies = false;
    QString posX, posY;              // twips, decimal text
    QString infraredItem;            // +I"libZumoeesi.so" and a blank
    bool startup = false;            // on while the settings are applied

    Scrambler scrambler;

    // --- controls (object names as the window's design names them) ---------
    std::array<QRadioButton *, 16> OptCom{};
    std::array<QRadioButton *, 5> OptHITROST{};
    QGroupBox *FrameCOM = nullptr;
    QGroupBox *FrameHITROST = nullptr;
    QCheckBox *CheckJET = nullptr;
    QLabel *LabelAKTIV = nullptr;
    QLabel *LabelDirPOS = nullptr, *LabelDirSPR = nullptr, *LabelProgOUT = nullptr, *LabelProgIN = nullptr;
    QLineEdit *TextDirOUT = nullptr, *TextDirIN = nullptr, *TextProgOUT = nullptr, *TextProgIN = nullptr;
    QCheckBox *CheckPosVNOS = nullptr, *CheckSprVNOS = nullptr, *CheckProgOutVNOS = nullptr, *CheckProgInVNOS = nullptr;
    QCheckBox *CheckPosACTIVE = nullptr, *CheckSprACTIVE = nullptr, *CheckProgOutACT = nullptr, *CheckProgInACT = nullptr;
    QCheckBox *CheckIdVnos = nullptr, *CheckIDpreverjanje = nullptr;
    QCheckBox *CheckArhivaIN = nullptr, *CheckArhivaOut = nullptr;
    QLabel *Label1 = nullptr, *LabelOption = nullptr;
    QLineEdit *TextFileName = nullptr, *TextOptions = nullptr;
    QPushButton *CmdFilek = nullptr;
    QPushButton *CommandDownload = nullptr, *CommandUpload = nullptr, *CommandExec = nullptr, *CmdIZLAZ = nullptr;
    QLabel *LabelLog = nullptr;
    QPlainTextEdit *TextLog = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblIZPIS = nullptr, *lblProgPath = nullptr;
    QLabel *Label2 = nullptr, *LabelDllVersion = nullptr, *Label3 = nullptr;
    QMenu *mnuJezik = nullptr, *menuPOMOC = nullptr;
    QAction *mnuSLO = nullptr, *mnuCRO = nullptr;
    QAction *mnuNAV = nullptr, *mnuLOG = nullptr, *menuPROG = nullptr, *Update = nullptr;
    QTimer *TimerWKP = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One directory or program field with everything its edit mode touches.
    struct EditRow {
        QCheckBox *entry;
        QLineEdit *field;
        QLabel *heading;
        QCheckBox *active;
        QString *flag;       // the active flag's text
        QString activeKey;
        QString *value;      // the unscrambled field text
        QString key;
        bool leadingBackslashRule;
    };

    void buildWindow();
    void connectHandlers();
    void setLanguageMenu(int newLanguage, bool chosenInMenu);
    void editModeClicked(EditRow &row);
    void activeClicked(QCheckBox *box, QString &flag, const QString &key);
    void archiveClicked(QCheckBox *box, bool &flag, const QString &key);
    void setSpeedButtons(bool infraredOn);
    void updateMessageContext();
    QString scramble(const QString &text);
    // Applies a stored flag text to its box as an operator click would.
    void applyFlag(QCheckBox *box, const QString &text, void (FormMain::*handler)());
    void showRunTimeFailure(const RunTimeFailure &failure);

    RunRequest fieldRequest() const;

    SettingsStore m_settings;
    Messages m_messages{*this};
    std::unique_ptr<Runs> m_runs;
    bool m_closeDeferred = false;
    bool m_closeRequested = false;
    QString m_savedLogCaption;       // LabelLog's caption while a program is waited for
    QPalette m_savedLogPalette;
    bool m_programWaitShown = false;
    std::unique_ptr<TerminationSignals> m_termination;
    bool m_transferRunning = false; // inside an engine call
    bool m_endRequested = false;    // end once the engine call returns
    std::unique_ptr<SingleInstance> m_instance;
    std::array<EditRow, 4> m_editRows{};
};

} // namespace dalvex
