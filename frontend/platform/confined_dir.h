// Makes the directories below a trusted root one at a time, never through a
// symbolic link: each step is opened relative to the one above it with
// O_NOFOLLOW, and a missing one is made there (mode 0777 less the umask).
// What stands at a name is looked at, not resolved, so a link planted
// anywhere on the way stops the walk before anything is created past it.
//
//   makeBelowRoot("/p/IN", {"KAM", "X"}, why)   Ready, /p/IN/KAM/X exists
//   with /p/IN/KAM a symbolic link               CrossesLink, nothing made
//   with /p/IN/KAM a plain file                  NotADirectory
#pragma once

#include <QString>
#include <QStringList>

namespace dalvex {

enum class BelowRoot { Ready, CrossesLink, NotADirectory, Failed };

BelowRoot makeBelowRoot(const QString &root, const QStringList &below, QString &why);

} // namespace dalvex
