/*
 * Matches names case-blindly in one directory: allIgnoringCase lists only files, hidden and system
 * ones included, and findIgnoringCase uses it only when the exact path does not exist.
 */
#include "path_case.h"

#include <QDir>
#include <QFileInfo>

namespace dalvex {

QStringList allIgnoringCase(const QString &path)
{
    const QFileInfo info(path);
    QStringList found;
    const QDir dir = info.dir();
    const QString name = info.fileName();
    // A path ending in "/" or a missing directory gives an empty list.
    if (name.isEmpty() || !dir.exists())
        return found;
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found << dir.filePath(entry);
    }
    return found;
}

QString findIgnoringCase(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QStringList found = allIgnoringCase(path);
    return found.isEmpty() ? path : found.first();
}

} // namespace dalvex
