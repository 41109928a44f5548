// Files the terminal or the office names in upper case may lie on disk in
// another case: the exact name first, then a case-blind match in its
// directory.
//
//   findIgnoringCase("/p/ID1.DAT")   "/p/id1.dat" when only that exists;
//                                    the path unchanged when nothing matches
//   allIgnoringCase("/p/id1.dat")    every existing file of that name in any case
#pragma once

#include <QString>
#include <QStringList>

namespace dalvex {

QString findIgnoringCase(const QString &path);
QStringList allIgnoringCase(const QString &path);

} // namespace dalvex
