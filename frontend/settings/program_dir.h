// Where the program keeps its working files (LOG.txt, ARHIV/, lists, cycle
// and status files, and by default what it receives).
//
//   1. $DALVEX_HOME when set;
//   2. else the directory of the executable, for a copy that is not installed
//      (no ../share/Dalvex beside it), that can be written and that is not a
//      system directory (/usr/bin, /bin, /usr/lib..., ...): a portable copy
//      or a build tree;
//   3. else $XDG_DATA_HOME/Dalvex, with ~/.local/share when XDG_DATA_HOME is
//      unset or not absolute.
//
// An installed program never works in its binaries' directory, so nothing
// it writes or receives lands beside the programs of the system.
#pragma once

#include <QString>

namespace dalvex {

struct ProgramDirFacts {
    QString dalvexHome;     // $DALVEX_HOME, "" when unset
    QString executableDir;  // absolute directory of the running program
    bool installed = false; // executableDir/../share/Dalvex exists
    bool writable = false;  // executableDir can be written
    QString xdgDataHome;    // $XDG_DATA_HOME, "" when unset
    QString homeDir;        // the user's home directory
};

// True for the directories of the system's programs and libraries.
bool isSystemDirectory(const QString &dir);

// The program directory the facts give, ending in "/"; creates nothing.
QString chooseProgramDirectory(const ProgramDirFacts &facts);

} // namespace dalvex
