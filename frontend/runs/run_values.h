// The values the runs work with: the window's settings as the runs read
// them, what one run leaves for its next step, and an operator's request.
#pragma once

#include "run_flags.h"

#include <QString>
#include <QStringList>

namespace dalvex {

// What a run tells its caller: the program goes on, or its shutdown is due
// (the run has said why). Only the caller ends the program.
enum class RunOutcome { GoOn, EndProgram };

// The window's settings as the runs read them (the window writes them the
// moment a control changes; a cycle's option mask changes the six flags).
// The operator's language is the messages' (Messages::language).
struct RunOptions {
    QString programDir;  // ends in "/"
    QString archiveDir;  // programDir + "ARHIV/"
    QString portOptions; // "+p1 +b115200 "
    RunFlags flags;
    QString dirSend, dirReceive; // directory fields as typed
    QString programSend, programReceive;
    QString copyRoots; // the setting "CopyRoots": more roots, ";" between
    bool archiveReceive = false;
    bool archiveSend = false;
};

// What one run works with and leaves for the next step.
struct RunState {
    QString workDirSend; // working directories, ending in "/"
    QString workDirReceive;
    QString idEntered;    // terminal identity as entered (upper case)
    QString idRead;       // terminal identity as read from the terminal
    QString portOverride; // "COM3" from the command line, or empty
    QString extraOptions; // " +F10,5,3" for a received data file, or empty
    QString reportedName; // the engine's name of the last transfer
    QString reportedPath; // the PC path the engine used ("" when not known)
    QStringList items;    // command-line items; [0] the program itself
    bool listMode = false;
    QString listPath;
    bool wakeUp = false;
    QString wakeCyclePath;
    bool waitingForProgram = false; // a started office program is waited for
    bool archiveLogFile = false;    // set only while the log file is archived
    // Files the receives of the running cycle wrote (absolute paths),
    // which an office program's wait file may not be.
    QStringList writtenByReceives;
};

// The file-name and options fields of a run started by the operator.
struct RunRequest {
    QString fileName;
    QString options;
};

} // namespace dalvex
