// The transfer runs of the operator program, each a function of values that
// reaches the window only through RunHost:
//
//   send / receive   PC -> Norvi and Norvi -> PC: identity entry, working
//                    directory, identity check, office program, then a list
//                    in list mode (command line, cycle), a list named in the
//                    request, or one file; after a received list the copy
//                    step ("ID.HAS"), after a receive the office program
//   CheckTerminalId  mode 1 sends the entered identity ("id.dat") and
//                    compares the terminal's answer ("id1.dat"); mode 2 takes
//                    the identity from "id.dat"; a failure ends the program
//   runOfficeProgram copies (own directory), starts and waits for a program
//   ArhivaIN         one zip archive per transferred file under "ARHIV/"
//   DelajKroge       a cycle file: receive, send and program lines
//   DelajWakeUp      calls the terminal and runs the cycle when it answers
//   wakeTest         calls "WAKE" until the terminal answers
//
// The runs write the status files the office reads: "ZALOK.DAT" (the last
// send of "ZAL.DAT"), "OK.DAT" (the copy step), "OKVSE.DAT" (the cycle).
// A run-time failure inside a run ends in the message of its kind; none
// reaches the event loop.
#pragma once

#include "run_host.h"
#include "wake_line.h"

#include "option_string.h"
#include "run_flags.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace dalvex {

class Messages;

// The window's settings as the runs read them (the window writes them the
// moment a control changes; a cycle's option mask changes the six flags).
// The operator's language is the messages' (Messages::language).
struct RunOptions {
    QString programDir;              // ends in "/"
    QString archiveDir;              // programDir + "ARHIV/"
    QString portOptions;             // "+p1 +b115200 "
    RunFlags flags;
    QString dirSend, dirReceive;     // directory fields as typed
    QString programSend, programReceive;
    QString copyRoots;               // the setting "CopyRoots": more roots, ";" between
    bool archiveReceive = false;
    bool archiveSend = false;
};

// What one run works with and leaves for the next step.
struct RunState {
    QString workDirSend;             // working directories, ending in "/"
    QString workDirReceive;
    QString idEntered;               // terminal identity as entered (upper case)
    QString idRead;                  // terminal identity as read from the terminal
    QString portOverride;            // "COM3" from the command line, or empty
    QString extraOptions;            // " +F10,5,3" for a received data file, or empty
    QString reportedName;            // the engine's name of the last transfer
    QString reportedPath;            // the PC path the engine used ("" when not known)
    QStringList items;               // command-line items; [0] the program itself
    bool listMode = false;
    QString listPath;
    bool wakeUp = false;
    QString wakeCyclePath;
    bool waitingForProgram = false;  // a started office program is waited for
    bool archiveLogFile = false;     // set only while the log file is archived
    // Files the receives of the running cycle wrote (absolute paths),
    // which an office program's wait file may not be.
    QStringList writtenByReceives;
};

// The file-name and options fields of a run started by the operator.
struct RunRequest {
    QString fileName;
    QString options;
};

class Runs {
public:
    Runs(RunHost &host, Messages &messages);
    virtual ~Runs();
    Runs(const Runs &) = delete;
    Runs &operator=(const Runs &) = delete;

    virtual void send(const RunRequest &request);
    virtual void receive(const RunRequest &request);
    virtual void DelajKroge();
    virtual void DelajWakeUp();
    // The unattended run the command line names: items after `program` are
    // the list, the mask and the identity or port; a list run ends the
    // program through the host, a wrong count says why.
    void runCommandLine(const QString &program, const QString &commandLine);
    // The terminal's answer, empty when none came; at most wakeTestSeconds.
    QString wakeTest();
    // Ends a running wake test at its next look (the window's button or Escape).
    void cancelWakeTest();
    bool wakeTestRunning() const { return m_wakeTestRunning; }
    // One call of the wake-up timer.
    void callTerminal();

    void CheckTerminalId(int mode);
    // Removes the identity check's work files of an earlier run.
    void deleteIdentityFiles();
    bool runOfficeProgram(bool sending, const QString &program, const QString &workDir);
    void ArhivaIN(const QString &imeFajla, const QString &kam, const QString &kerId);
    void Ziponja(const QString &kojZipDir, const QString &kojZipArh, const QString &kojzipFajl,
                 const QString &kojiCas);
    // Joins and creates the directories; the result ends in "/".
    QString MakePath(const QString &base, const QString &sub);
    // Mask > 0 sets the six run flags from its bits; either way the window
    // shows it.
    void applyCycleMask(int mask);

    // Port options with the port override applied ("COM3" -> "+p3").
    void applyPortOverride();
    // The file of a result line: the engine's name (else the requested
    // file's) -> the requested path, or for "(file)" the path the terminal's
    // name gave.
    QString resultFileText(const QString &requested) const;
    // One engine transfer. Sets reportedName unless the engine is missing (-1).
    int runEngine(const QString &options, Direction direction);
    // The engine's notes on the last run, once, for the result display of
    // `code`.
    QStringList takeRunNotes(int code);
    // Pauses `count` times for `eachMs` ms, processing window events after each.
    void pauseWithEvents(int count, int eachMs);
    // The result of one transfer on screen and in the log, and "ZALOK.DAT"
    // when the text names "ZAL.DAT".
    void showResult(int code, const QString &fileText, const QString &directory, bool marksError = true);

    RunOptions options;
    RunState state;
    WakeLine wakeLine;
    int wakeTestRepeats = 90000;     // the wake test's calls at most
    int wakeTestSeconds = 30;        // and its time at most (documented in docs/operator.md)

    RunHost &host() { return m_host; }
    Messages &messages() { return m_messages; }

    // A run-time failure inside a send or receive run.
    struct RunError;

private:
    bool prepareRun(Direction direction);
    void enterIdentity();
    QString workingDirectory(Direction direction);
    void sendRun(const RunRequest &request);
    void receiveRun(const RunRequest &request);
    void processList(const QString &listFile, Direction direction, const QString &workDir, bool listRules);
    void copyReceivedFiles();
    QString copyTarget(const QString &target);
    void noteReceived(const QString &listFile, int code);
    void readFieldDefinitions(const QString &namePart);
    void transferOne(Direction direction, const QString &fileName, const QString &options, const QString &workDir);
    void failRun(Direction direction, const RunError &error);
    [[noreturn]] void endIdentityCheck(Msg message, int errorNumber = 0, const QString &description = {});
    void takeIdentity(const QString &path);
    bool archiveFile(const QString &fileName, const QString &direction, const QString &terminalId);
    bool writeArchive(const QString &dir, const QString &archiveName, const QString &fileName,
                      const QString &prefix);

    RunHost &m_host;
    Messages &m_messages;
public:
    // The six run flags and the mask the window marks, to be put back.
    struct SavedFlags {
        RunFlags flags;
        int markedMask = 0;
    };
    SavedFlags saveFlags() const;
    void restoreFlags(const SavedFlags &saved);

private:
    int m_markedMask = 0;            // the last mask > 0 the window marks
    QString m_listFile;              // the list a run works on, as its messages quote it
    QStringList m_runNotes;          // from the engine's report of the last run
    // The files this receive list brought, by upper-case name: the only ones
    // the copy step may copy.
    QHash<QString, QString> m_receivedThisRun;
    int m_runNotesCode = 0;          // ... that ended with this code
    bool m_wakeTestRunning = false;
    bool m_wakeTestCancelled = false;
};

} // namespace dalvex
