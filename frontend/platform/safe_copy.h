// The copy step's file handling: what the terminal's copy list ("ID.HAS") may
// name, and a copy that cannot be turned against the PC.
//
//   isPlainFileName("A.DAT")                          true
//   isPlainFileName("../A.DAT"), ("a/b"), ("/etc/x"),
//                  ("a\\b"), (".."), ("A\x01.DAT"), ("")  false
//
// copyIntoDirectory reads the source without following a symbolic link and
// only when it is a regular file; it writes a temporary file in the target
// directory and renames it over the target name, so a symbolic link standing
// there is replaced, never followed, and a failed copy leaves the old file
// whole. It never replaces a file that is not a regular file, nor one that
// someone may run (any execute bit).
#pragma once

#include <QString>

namespace dalvex {

bool isPlainFileName(const QString &name);

enum class CopyOutcome {
    Copied,         // the target holds the source's bytes
    SourceUnusable, // missing, a symbolic link, or not a regular file
    TargetRefused,  // the target name holds a link, directory, device or executable
    Failed,         // reading or writing failed; `why` says how
};

CopyOutcome copyIntoDirectory(const QString &source, const QString &targetDir, const QString &name, QString &why);

} // namespace dalvex
