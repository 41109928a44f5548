// Paths as the operator, the lists and the terminal write them.
//
// A path may be typed with "\" (the office writes them so); it is read with
// "/". A path from the root, or one with a drive letter, is used as it is;
// any other is taken under a base directory. Directories end in "/".
//
//   slashes("a\\b")                     "a/b"
//   hasDrive("/srv/in"), ("C:\\in")     true;  hasDrive("in") false
//   underDirectory("/p/", "in\\A.DAT")  "/p/in/A.DAT"; a path with a drive as it is
//   quoted("/p/A B.DAT")                "\"/p/A B.DAT\""
//   joinPath("/p/", "\\ID7\\")          "/p/ID7/" (one separator between, one at the end)
//   asDirectory("/p")                   "/p/"; the empty text stays empty
//
// Names the terminal or the office write in upper case may lie on disk in
// another case: findIgnoringCase takes the exact name first, then the file
// of its directory that equals it ignoring ASCII case (the smallest name when
// several do), else the path unchanged; allIgnoringCase lists every such file.
// Both are the shared lookup of zumo_common over Qt paths.
#pragma once

#include <QString>
#include <QStringList>

namespace dalvex {

QString slashes(QString path);
bool hasDrive(const QString &path);
QString underDirectory(const QString &dir, const QString &path);
QString quoted(const QString &path);
QString joinPath(const QString &base, const QString &sub);
QString asDirectory(const QString &path);

QString findIgnoringCase(const QString &path);
QStringList allIgnoringCase(const QString &path);

} // namespace dalvex
