// Where the instruction files ("navodila.txt", "upute.txt") are looked for,
// in this order:
//   the program directory      an office may keep its own version there
//   the program file's folder  a program unpacked in one folder
//   ../share/Dalvex beside it  an installed program
//   the source tree's copy     only for a program run from its build tree
// The first folder that holds the file wins; a missing file is shown as a
// line naming every folder searched.
#pragma once

#include <QString>
#include <QStringList>

namespace dalvex {

// "navodila.txt" for language 0, "upute.txt" for 1.
QString instructionsFileName(int language);

// The folders in search order, each once, without a trailing "/". The
// source folder is searched only when the program's folder is the build
// tree's program folder; either empty means no build tree.
QStringList instructionSearchDirs(const QString &programDir, const QString &applicationDir,
    const QString &buildProgramDir, const QString &sourceResourcesDir);
// The same for this program: its folder, and the build tree's folders that
// the build passed in.
QStringList instructionSearchDirs(const QString &programDir);

// The file in the first folder that holds it, or empty.
QString findInstructionsFile(const QStringList &dirs, int language);

// The line shown in place of a file that is in none of the folders.
QString missingInstructionsText(const QStringList &dirs, int language);

} // namespace dalvex
