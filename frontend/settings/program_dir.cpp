/*
 * Picks the working directory from facts the caller gathers, so the choice can be tested without
 * touching the file system. isSystemDirectory guards the executable-directory rule so that a copy
 * inside the system's trees is never used as a working directory.
 */
#include "program_dir.h"

#include "paths.h"

#include <QDir>

#include <array>

namespace dalvex {

bool isSystemDirectory(const QString &dir)
{
    // Cleaning first makes "/usr/bin/" and "/usr//bin" match "/usr/bin".
    const QString clean = QDir::cleanPath(dir);
    static const std::array<QLatin1String, 11> kExact{QLatin1String("/"), QLatin1String("/usr"), QLatin1String("/bin"),
        QLatin1String("/sbin"), QLatin1String("/usr/bin"), QLatin1String("/usr/sbin"), QLatin1String("/usr/local"),
        QLatin1String("/usr/local/bin"), QLatin1String("/usr/local/sbin"), QLatin1String("/usr/games"),
        QLatin1String("/usr/local/games")};
    for (const QLatin1String &system : kExact)
        if (clean == system)
            return true;
    // Library trees in every spelling (/usr/lib64, /usr/libexec, /lib32, ...)
    // and the trees no program is run from.
    static const std::array<QLatin1String, 4> kNamePrefixes{
        QLatin1String("/lib"), QLatin1String("/usr/lib"), QLatin1String("/usr/local/lib"), QLatin1String("/usr/share")};
    // A plain text prefix, so "/usr/lib64" and "/usr/libexec/x" both match.
    for (const QLatin1String &prefix : kNamePrefixes)
        if (clean.startsWith(prefix))
            return true;
    static const std::array<QLatin1String, 5> kTrees{QLatin1String("/etc"), QLatin1String("/boot"),
        QLatin1String("/dev"), QLatin1String("/proc"), QLatin1String("/sys")};
    for (const QLatin1String &tree : kTrees)
        if (clean == tree || clean.startsWith(tree + u'/'))
            return true;
    return false;
}

QString chooseProgramDirectory(const ProgramDirFacts &facts)
{
    // $DALVEX_HOME is taken as it is, without the absolute or system checks.
    if (!facts.dalvexHome.isEmpty())
        return asDirectory(facts.dalvexHome);
    const QString own = facts.executableDir;
    // All five conditions must hold; an installed, read-only or system copy goes on to the data
    // directory.
    if (!own.isEmpty() && QDir::isAbsolutePath(own) && !facts.installed && facts.writable && !isSystemDirectory(own))
        return asDirectory(QDir::cleanPath(own));
    // A relative XDG_DATA_HOME is ignored. With home "/home/a" and XDG_DATA_HOME unset, the result
    // is "/home/a/.local/share/Dalvex/".
    const QString data =
        QDir::isAbsolutePath(facts.xdgDataHome) ? facts.xdgDataHome : facts.homeDir + QStringLiteral("/.local/share");
    return asDirectory(QDir::cleanPath(data)) + QStringLiteral("Dalvex/");
}

} // namespace dalvex
