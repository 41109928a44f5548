/*
 * Builds the ordered list of folders to search for the instruction file, with no duplicates. It
 * then finds the file in the first folder that holds it, or makes the text shown when none does.
 * The four-argument instructionSearchDirs depends only on its arguments. The one-argument form
 * passes it the running program's folder and the build-tree folders compiled in, if any.
 */
#include "instructions_search.h"

#include "operator_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dalvex {

QString instructionsFileName(int language)
{
    // Every language other than 1 gets "navodila.txt", not only 0.
    return language == 1 ? QStringLiteral("upute.txt") : QStringLiteral("navodila.txt");
}

QStringList instructionSearchDirs(const QString &programDir, const QString &applicationDir,
    const QString &buildProgramDir, const QString &sourceResourcesDir)
{
    QStringList dirs;
    const auto add = [&dirs](const QString &dir) {
        if (dir.isEmpty())
            return;
        // Cleaning first makes "a/b/" and "a/b" one entry, so a folder reached twice is searched
        // once, at its first place.
        const QString clean = QDir::cleanPath(dir);
        if (!dirs.contains(clean))
            dirs.append(clean);
    };
    add(programDir);
    if (!applicationDir.isEmpty()) {
        add(applicationDir);
        add(applicationDir + QStringLiteral("/../share/Dalvex"));
    }
    // The source copy joins only when the running program sits in the build tree's program folder.
    // Both paths are cleaned before they are compared.
    if (!applicationDir.isEmpty() && !buildProgramDir.isEmpty() &&
        QDir::cleanPath(applicationDir) == QDir::cleanPath(buildProgramDir))
        add(sourceResourcesDir);
    return dirs;
}

QStringList instructionSearchDirs(const QString &programDir)
{
    // Without an application object there is no program folder to ask for, so that folder and its
    // share folder are left out.
    const QString applicationDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
#if defined(DALVEX_BUILD_PROGRAM_DIR) && defined(DALVEX_SOURCE_RESOURCES_DIR)
    return instructionSearchDirs(programDir, applicationDir, QStringLiteral(DALVEX_BUILD_PROGRAM_DIR),
        QStringLiteral(DALVEX_SOURCE_RESOURCES_DIR));
#else
    return instructionSearchDirs(programDir, applicationDir, QString(), QString());
#endif
}

QString findInstructionsFile(const QStringList &dirs, int language)
{
    const QString name = instructionsFileName(language);
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(name);
        // isFile rejects a folder that happens to carry the file's name.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString missingInstructionsText(const QStringList &dirs, int language)
{
    // The two arguments fill the catalogue text's two lowest-numbered markers: the file name
    // first, then the folders joined by ", ".
    return operatorText(Text::InstructionsMissing, language)
        .arg(instructionsFileName(language), dirs.join(QStringLiteral(", ")));
}

} // namespace dalvex
