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
//                    the identity from "id.dat"; after a failure the
//                    program is to end
//   runOfficeProgram copies (own directory), starts and waits for a program
//   ArhivaIN         one zip archive per transferred file under "ARHIV/"
//   DelajKroge       a cycle file: receive, send and program lines
//   DelajWakeUp      calls the terminal and runs the cycle when it answers
//   wakeTest         calls "WAKE" until the terminal answers
//
// The runs write the status files the office reads: "ZALOK.DAT" (the last
// send of "ZAL.DAT"), "OK.DAT" (the copy step), "OKVSE.DAT" (the cycle).
// A run-time failure inside a run ends in the message of its kind; none
// reaches the event loop. A run that must end the program says so in its
// RunOutcome; only its caller ends it.
//
// Each file of this folder holds one kind of run; what several share lives
// in a file of its own that calls no run: the engine call and its result
// display (engine_call.h), the pause that keeps the window live
// (run_pause.h), the engine's notes (run_notes.h).
#pragma once

#include "engine_call.h"
#include "run_host.h"
#include "run_values.h"
#include "wake_line.h"

#include "option_string.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace dalvex {

struct TransferRunError;

class Runs {
public:
    Runs(RunHost &host, Messages &messages);
    virtual ~Runs();
    Runs(const Runs &) = delete;
    Runs &operator=(const Runs &) = delete;

    // --- what the window and the command line start ---------------------
    // Each run that can end the program says so; its caller ends it.
    // "Send" and "receive" are in the PC's sense; the window's buttons
    // CommandDownload and CommandUpload are named in the terminal's (a
    // download to the terminal is a send).
    virtual RunOutcome send(const RunRequest &request);
    virtual RunOutcome receive(const RunRequest &request);
    virtual RunOutcome DelajKroge();
    // Until the window is closed: always ends in EndProgram.
    virtual RunOutcome DelajWakeUp();
    // The unattended run the command line names: items after `program` are
    // the list, the mask and the identity or port; a list run then ends the
    // program, a wrong count says why.
    RunOutcome runCommandLine(const QString &program, const QString &commandLine);
    // The terminal's answer, empty when none came; at most wakeTestSeconds.
    QString wakeTest();
    // Ends a running wake test at its next look (the window's button or Escape).
    void cancelWakeTest();
    bool wakeTestRunning() const { return m_wakeTestRunning; }
    // One call of the wake-up timer.
    void callTerminal();
    // Removes the identity check's work files of an earlier run.
    void deleteIdentityFiles();
    // Joins and creates the directories; the result ends in "/".
    QString MakePath(const QString &base, const QString &sub);
    // Mask > 0 sets the six run flags from its bits; either way the window
    // shows it.
    void applyCycleMask(int mask);

    // --- the steps the transfer runs are made of, each tested on its own --
    // GoOn with the identity confirmed (state.idRead), or EndProgram after
    // the message that says why not.
    RunOutcome CheckTerminalId(int mode);
    bool runOfficeProgram(bool sending, const QString &program, const QString &workDir);
    // Archives `fileName` when archiving is on; `direction` is "IN" or "OUT".
    void ArhivaIN(const QString &fileName, const QString &direction, const QString &terminalId);

    // The messages the runs report through (the settings panel's too).
    Messages &messages() { return m_messages; }

    RunOptions options;
    RunState state;
    WakeLine wakeLine;
    int wakeTestRepeats = 90000; // the wake test's calls at most
    int wakeTestSeconds = 30;    // and its time at most (documented in docs/operator.md)

private:
    // The six run flags and the mask the window marks, to be put back.
    struct SavedFlags {
        RunFlags flags;
        int markedMask = 0;
    };
    SavedFlags saveFlags() const;
    void restoreFlags(const SavedFlags &saved);

    RunOutcome prepareRun(Direction direction);
    RunOutcome enterIdentity();
    QString workingDirectory(Direction direction);
    RunOutcome sendRun(const RunRequest &request);
    RunOutcome receiveRun(const RunRequest &request);
    RunOutcome processList(const QString &listFile, Direction direction, const QString &workDir, bool listRules);
    void copyReceivedFiles();
    QString copyTarget(const QString &target);
    void noteReceived(const QString &listFile, int code);
    void readFieldDefinitions(const QString &namePart);
    RunOutcome transferOne(
        Direction direction, const QString &fileName, const QString &options, const QString &workDir);
    RunOutcome failRun(Direction direction, const TransferRunError &error);
    RunOutcome endIdentityCheck(Msg message, int errorNumber = 0, const QString &description = {});
    RunOutcome takeIdentity(const QString &path);
    bool archiveFile(const QString &fileName, const QString &direction, const QString &terminalId);
    bool writeArchive(const QString &dir, const QString &archiveName, const QString &fileName, const QString &prefix);

    RunHost &m_host;
    Messages &m_messages;
    EngineCall m_engine{m_host, m_messages, options, state};
    int m_markedMask = 0; // the last mask > 0 the window marks
    QString m_listFile;   // the list a run works on, as its messages quote it
    // The files this receive list brought, by upper-case name: the only ones
    // the copy step may copy.
    QHash<QString, QString> m_receivedThisRun;
    bool m_wakeTestRunning = false;
    bool m_wakeTestCancelled = false;
};

} // namespace dalvex
