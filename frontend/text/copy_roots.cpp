/*
 * Builds the list of directories that copies may land under, then places an absolute path below
 * the deepest root that holds it. Roots come from the receive directory, then the setting, then
 * the environment, with duplicates removed. Placement compares whole path components and refuses
 * control characters and any "..".
 */
#include "copy_roots.h"

#include "line_split.h"

#include <QDir>

namespace dalvex {
namespace {

void addRoot(QStringList &roots, const QString &entry)
{
    const QString path = entry.trimmed();
    // Relative or blank entries are dropped.
    if (!QDir::isAbsolutePath(path))
        return;
    const QString clean = QDir::cleanPath(path);
    // Compared after cleaning, and the first occurrence is kept, so the receive directory stays
    // first.
    if (!roots.contains(clean))
        roots << clean;
}

QStringList components(const QString &path) { return path.split(u'/', Qt::SkipEmptyParts); }

} // namespace

QStringList copyRoots(const QString &receiveDir, const QString &setting, const QString &environment)
{
    QStringList roots;
    addRoot(roots, receiveDir);
    for (const QString &entry : setting.split(u';', Qt::SkipEmptyParts))
        addRoot(roots, entry);
    // The environment separates entries with ":", the setting with ";".
    for (const QString &entry : environment.split(u':', Qt::SkipEmptyParts))
        addRoot(roots, entry);
    return roots;
}

Placement placeUnderRoot(const QStringList &roots, const QString &absolutePath, RootedPath &placed)
{
    if (holdsControlCharacter(absolutePath))
        return Placement::BadCharacter;
    QStringList parts;
    for (const QString &part : components(absolutePath)) {
        // Any ".." is refused, even one that would stay inside a root; "." is dropped.
        if (part == QLatin1String(".."))
            return Placement::ClimbsUp;
        if (part != QLatin1String("."))
            parts << part;
    }
    // The deepest root that holds the path: fewer directories to walk.
    qsizetype best = -1;
    for (const QString &root : roots) {
        const QStringList rootParts = components(root);
        // Roots no deeper than the best found are skipped, so of two equally deep roots the first
        // wins. Root "/" has no parts and holds every path.
        if (rootParts.size() > parts.size() || rootParts.size() <= best)
            continue;
        // Comparing components keeps "/data2/x" out of root "/data". With roots "/srv" and
        // "/srv/in", "/srv/in/a/b" gives root "/srv/in" and below {"a","b"}.
        if (parts.mid(0, rootParts.size()) != rootParts)
            continue;
        best = rootParts.size();
        placed.root = root;
        placed.below = parts.mid(rootParts.size());
    }
    // On Outside, placed is left as it was.
    return best < 0 ? Placement::Outside : Placement::Inside;
}

} // namespace dalvex
