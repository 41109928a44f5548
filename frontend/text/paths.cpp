/*
 * Turns "\" into "/", decides whether a path stands alone or goes under a base, joins and quotes
 * paths, and falls back to a lookup that ignores case when a name does not exist as written.
 */
#include "paths.h"

#include <zumo/case_lookup.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dalvex {

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// "C:..." where the office runs; here a path from the root.
bool hasDrive(const QString &path)
{
    // Any second character ":" counts, not only one after a letter.
    return path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':'));
}

QString underDirectory(const QString &dir, const QString &path)
{
    const QString p = slashes(path);
    // This is plain concatenation, so dir must already end in "/": "/p" and "in" give "/pin".
    return hasDrive(p) ? p : dir + p;
}

QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

QString joinPath(const QString &base, const QString &sub)
{
    QString b = slashes(base);
    QString s = slashes(sub);
    // One separator between the two, whatever each ended with; the root
    // keeps its own.
    if (b.size() > 1 && b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    // A lone "/" is not chopped, so joinPath("/", "x") gives "/x/"; two empty parts give the empty
    // text.
    QString path;
    if (b.isEmpty())
        path = s;
    else if (s.isEmpty())
        path = b;
    else
        path = b.endsWith(QLatin1Char('/')) ? b + s : b + QLatin1Char('/') + s;
    return asDirectory(path);
}

QString asDirectory(const QString &path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QStringList allIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    QStringList found;
    // A path ending in "/" names no file, so the list is empty.
    if (info.fileName().isEmpty())
        return found;
    const QString dir = info.dir().path();
    for (const std::string &entry : zumo::entriesIgnoringCase(
             QFile::encodeName(dir).toStdString(), QFile::encodeName(info.fileName()).toStdString())) {
        const QString file = QDir(dir).filePath(QFile::decodeName(QByteArray::fromStdString(entry)));
        // Directories whose names match are left out.
        if (!QFileInfo(file).isDir())
            found << file;
    }
    return found;
}

QString findIgnoringCase(const QString &path)
{
    // The exact path wins even when it is a directory.
    if (QFileInfo::exists(path))
        return path;
    const QStringList found = allIgnoringCase(path);
    return found.isEmpty() ? path : found.first();
}

} // namespace dalvex
