// FormMain: the operator's main window. It is the settings form (every
// control stores its setting the moment it changes), the start-up and the
// only way out of the program, and the owner of the state the transfer runs
// share.
//
//   Form_Load        start-up: settings -> single instance -> show -> engine
//                    check -> language -> command line (an unattended run
//                    ends the process from inside it)
//   Form_Unload      shutdown from every exit: abort a running transfer,
//                    delete the identity work files, end the process with
//                    exit code 1 when a catalogue message or failed transfer
//                    was reported, else 0
//   loadSettings     all stored keys in order, applied through the handlers
//   ZapisPODATKOV    the port options that open every engine option string
//
// A second copy ends at once with exit code 2.
#pragma once

#include "line_split.h"
#include "messages.h"
#include "settings_store.h"
#include "wake_line.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLockFile;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace dalvex {

// Thrown by Form_Unload when the process-ending hook returns (tests keep the
// process alive that way); never reaches the event loop in the program.
struct ProgramEnd {
    int exitCode;
};

// A run-time failure of start-up, sorted by the start-up failure rule.
struct RunTimeFailure {
    enum class Kind { FileNotFound, InvalidArgument, TypeMismatch, Other };
    Kind kind;
    int number;          // the number the error report quotes
    QString description;
};

inline constexpr int kExitSecondCopy = 2;
// Catalogue message of an updater that cannot be started.
inline constexpr int kUpdaterNotStarted = 44;

// A run-time failure inside a transfer run (transfer_commands.cpp).
struct RunError;

class TerminationSignals;

class FormMain : public QMainWindow, public MessageSink {
    Q_OBJECT

public:
    explicit FormMain(QWidget *parent = nullptr);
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
    QString MakePath(const QString &base, const QString &sub);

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

    // --- transfer runs (filled in by the transfer commands) -------------------
    virtual void CommandDownload_Click();
    virtual void CommandUpload_Click();
    virtual void CommandExec_Click();
    virtual void DelajKroge();
    virtual void DelajWakeUp();
    // Mask > 0 sets the six run flags from its bits and marks their boxes red;
    // 0 keeps the window's settings. Either way lblIZPIS shows
    // "<mask of the check boxes>/<mask>".
    void ApplyCycleMask(int mask);
    int currentMask() const;

    // --- run state of the transfer runs -----------------------------------
    QString workDirSend;             // working directories, ending in "/"
    QString workDirReceive;
    QString idEntered;               // terminal identity as entered (upper case)
    QString idRead;                  // terminal identity as read from the terminal
    QString portOverride;            // "COM3" from the command line, or empty
    QString extraOptions;            // " +F10,5,3" for a received data file, or empty
    QString reportedName;            // the engine's name of the last transfer
    bool waitingForProgram = false;  // a started office program is waited for

    // Port options with the port override applied ("COM3" -> "+p3").
    void applyPortOverride();
    // One engine transfer; direction 1 sends, 2 receives. Sets reportedName
    // unless the engine is missing (-1).
    int runEngine(const QString &options, int direction);
    // The engine's notes on the last run, once, for the result display of
    // `code` (run_support.cpp).
    QStringList takeRunNotes(int code);
    // Pauses `count` times for `each` ms, processing window events after each.
    void pauseWithEvents(int count, int eachMs);

    // The wake test's repeats of "WAKE"; tests bound it.
    int wakeTestRepeats = 90000;

    // --- terminal identity check (identity_check.cpp) -----------------------
    // Mode 1 sends the entered identity and compares the terminal's answer;
    // mode 2 takes the identity from "id.dat". A failure ends the program.
    void CheckTerminalId(int mode);

    // --- office programs (program_handoff.cpp) -----------------------------
    // Copies (when the own-directory flag of the direction is on), starts the
    // program with the working directory and the identity, and waits for its
    // end while the window stays live. False when it could not be copied or
    // started (the message is shown; the run ends).
    bool runOfficeProgram(bool sending, const QString &program, const QString &workDir);

    // --- archiving (archive.cpp) --------------------------------------------
    void ArhivaIN(const QString &imeFajla, const QString &kam, const QString &kerId);
    void Ziponja(const QString &kojZipDir, const QString &kojZipArh, const QString &kojzipFajl,
                 const QString &kojiCas);
    bool archiveLogFile = false;     // set only while the log file is archived

    // --- MessageSink -------------------------------------------------------
    void appendTextLog(const QString &text) override;
    void showMessageBox(const QString &title, const QString &text, MessageIcon icon) override;
    void beep() override;

    Messages &messages() { return m_messages; }
    SettingsStore &settings() { return m_settings; }

    // --- state other parts read -------------------------------------------
    int port = 1;
    int speed = 115200;
    int infrared = 0;
    int language = 0;
    QString dirSend, dirReceive, programSend, programReceive; // unscrambled
    QString sPA, sSA, sID, sSPA, sPPA, sIDp;                    // flag texts
    bool archiveReceive = false;
    bool archiveSend = false;
    bool severalCopies = false;
    QString posX, posY;              // twips, decimal text
    QString infraredItem;            // +I"libZumoeesi.so" and a blank
    QString portOptions;             // "+p1 +b115200 "
    QString programDir;              // ends in "/"
    QString archiveDir;              // programDir + "ARHIV/"
    QStringList items;               // command-line items; [0] the program itself
    bool listMode = false;
    QString listPath;
    bool wakeUp = false;
    QString wakeCyclePath;
    bool startup = false;            // on while the settings are applied

    LineSplitter splitter;
    Scrambler scrambler;
    WakeLine wakeLine;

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
    void deleteIdentityFiles();
    bool anotherCopyRunning();
    QString scramble(const QString &text);
    // Applies a stored flag text to its box as an operator click would.
    void applyFlag(QCheckBox *box, const QString &text, void (FormMain::*handler)());
    void showRunTimeFailure(const RunTimeFailure &failure);

    // Transfer runs (transfer_commands.cpp).
    enum class Direction { Send = 1, Receive = 2 };
    void downloadRun();
    void uploadRun();
    // Steps 1 to 6 shared by both runs; false when the run ends.
    bool prepareRun(Direction direction);
    bool enterIdentity();
    QString workingDirectory(Direction direction);
    void processList(const QString &listFile, Direction direction, const QString &workDir, bool listRules);
    void copyReceivedFiles();
    void readFieldDefinitions(const QString &namePart);
    void transferOne(Direction direction, const QString &fileName, const QString &workDir);
    void failRun(Direction direction, const RunError &error);
    void showPlainBox(const QString &title, const QString &text);

    SettingsStore m_settings;
    Messages m_messages{*this};
    std::unique_ptr<TerminationSignals> m_termination;
    bool m_transferRunning = false; // inside an engine call
    bool m_endRequested = false;    // end once the engine call returns
    std::unique_ptr<QLockFile> m_instanceLock;
    std::array<EditRow, 4> m_editRows{};
    QStringList m_runNotes;          // from the engine's report of the last run
    int m_runNotesCode = 0;          // ... that ended with this code
};

// The speed of each OptHITROST index.
inline constexpr std::array<int, 5> kSpeedOfIndex{9600, 19200, 115200, 38400, 57600};

// Text to a whole number the way the start-up reads stored numbers and the
// option mask: surrounding blanks allowed; anything else is a type failure.
int toWholeNumber(const QString &text);

} // namespace dalvex
