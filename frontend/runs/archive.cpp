// Archiving of transferred files and of the log file under the program's
// archive folder "ARHIV/": one zip archive per file, named
// "yyyymmdd-hhmmss-ID-DIR-NAME.ZIP" ("_LOG-" in front for the log file).
//
// A failed archive never stops a transfer run; it is recorded in "LOG.txt"
// as an entry "yyyy.mm.dd hh:mm:ss - ARHIV", the archive and the reason, and
// an empty line. Nothing is left under the archive's name when it failed.
#include "runs.h"

#include "line_split.h"
#include "messages.h"
#include "paths.h"
#include "zip_archive.h"

#include <QDateTime>
#include <QDir>

namespace dalvex {
namespace {

const QString kArchiveFolder = QStringLiteral("ARHIV/");
const QString kLogFile = QStringLiteral("LOG.txt");

} // namespace

bool Runs::writeArchive(const QString &dir, const QString &archiveName, const QString &fileName, const QString &prefix)
{
    const QString folder = asDirectory(options.programDir) + kArchiveFolder;
    // Start-up creates the folder; one removed since is made again.
    QDir().mkpath(folder);
    const QString archivePath = folder + prefix + archiveName;
    const QString source = findIgnoringCase(asDirectory(dir) + fileName);
    QString reason;
    if (writeSingleFileZip(archivePath, source, fileName, reason))
        return true;
    // The failure goes where the operator looks for everything else that
    // went wrong; stderr is the last witness when the log cannot be written.
    reason = archivePath + QStringLiteral(" <- ") + source + QStringLiteral(": ") + reason;
    qWarning("Dalvex: archive not written: %s", qPrintable(reason));
    m_messages.logEntry(QStringLiteral("ARHIV"), reason);
    return false;
}

bool Runs::archiveFile(const QString &fileName, const QString &direction, const QString &terminalId)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString prefix = now.toString(QStringLiteral("yyyyMMdd-hhmmss")) + u'-' + terminalId + u'-' + direction + u'-';

    // The name up to its first dot; a name without one is kept whole.
    const QString namePart = splitAtFirst(fileName, u'.').name;
    const QString archiveName = namePart + QStringLiteral(".ZIP");

    QString dir = options.programDir;
    if (direction == QLatin1String("IN"))
        dir = state.workDirReceive;
    else if (direction == QLatin1String("OUT"))
        dir = state.workDirSend;
    if (fileName == QLatin1String("OKVSE.dat") || fileName == QLatin1String("OK.dat"))
        dir = options.programDir;
    if (fileName == kLogFile) {
        dir = options.programDir;
        prefix.prepend(QStringLiteral("_LOG-"));
    }
    return writeArchive(dir, archiveName, fileName, prefix);
}

void Runs::ArhivaIN(const QString &fileName, const QString &direction, const QString &terminalId)
{
    if (!options.archiveReceive && !options.archiveSend && !state.archiveLogFile)
        return;
    archiveFile(fileName, direction, terminalId);
}

} // namespace dalvex
