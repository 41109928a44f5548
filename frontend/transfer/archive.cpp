#include "archive.h"

#include "form_main.h"
#include "log_file.h"
#include "messages.h"
#include "path_case.h"
#include "zip_archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace dalvex {
namespace {

const QString kArchiveFolder = QStringLiteral("ARHIV/");
const QString kLogFile = QStringLiteral("LOG.txt");
const QString kCrLf = QStringLiteral("\r\n");

QString asDirectory(const QString &path)
{
    return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/';
}

// The failure goes where the operator looks for everything else that went
// wrong; a log that cannot be written leaves stderr as the last witness.
void logArchiveFailure(const FormMain &form, const QString &reason)
{
    qWarning("Dalvex: archive not written: %s", qPrintable(reason));
    QString why;
    appendToLog(asDirectory(form.programDir) + kLogFile,
                (logTimestamp() + QStringLiteral(" - ARHIV") + kCrLf + reason + kCrLf + kCrLf).toUtf8(), why);
}

// Ziponja's work; true when the archive was written.
bool writeArchive(FormMain &form, const QString &dir, const QString &archiveName, const QString &fileName,
                  const QString &prefix)
{
    const QString folder = asDirectory(form.programDir) + kArchiveFolder;
    // Start-up creates the folder; one removed since is made again.
    QDir().mkpath(folder);
    const QString archivePath = folder + prefix + archiveName;
    const QString source = findIgnoringCase(asDirectory(dir) + fileName);
    QString reason;
    if (writeSingleFileZip(archivePath, source, fileName, reason))
        return true;
    logArchiveFailure(form, archivePath + QStringLiteral(" <- ") + source + QStringLiteral(": ") + reason);
    return false;
}

// ArhivaIN's work without the flag check; true when the archive was written.
bool archiveFile(FormMain &form, const QString &fileName, const QString &direction, const QString &terminalId)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString prefix = now.toString(QStringLiteral("yyyyMMdd-hhmmss")) + u'-' + terminalId + u'-' + direction + u'-';

    // A private splitter: the run's own may hold the list line being worked on.
    LineSplitter splitter;
    splitter.Rezanje_vrstice_enostavno(fileName, u'.');
    // A name without an extension keeps its whole name, not the marker.
    const QString namePart = splitter.namePart == kNoSeparator ? fileName : splitter.namePart;
    const QString archiveName = namePart + QStringLiteral(".ZIP");

    QString dir = form.programDir;
    if (direction == QLatin1String("IN"))
        dir = form.workDirReceive;
    else if (direction == QLatin1String("OUT"))
        dir = form.workDirSend;
    if (fileName == QLatin1String("OKVSE.dat") || fileName == QLatin1String("OK.dat"))
        dir = form.programDir;
    if (fileName == kLogFile) {
        dir = form.programDir;
        prefix.prepend(QStringLiteral("_LOG-"));
    }
    return writeArchive(form, dir, archiveName, fileName, prefix);
}

} // namespace

void FormMain::ArhivaIN(const QString &imeFajla, const QString &kam, const QString &kerId)
{
    if (!archiveReceive && !archiveSend && !archiveLogFile)
        return;
    archiveFile(*this, imeFajla, kam, kerId);
}

void FormMain::Ziponja(const QString &kojZipDir, const QString &kojZipArh, const QString &kojzipFajl,
                       const QString &kojiCas)
{
    writeArchive(*this, kojZipDir, kojZipArh, kojzipFajl, kojiCas);
}

void installLogArchiving(FormMain &form)
{
    form.messages().archiveLog = [&form](const QString &) {
        form.archiveLogFile = true;
        const bool written = archiveFile(form, kLogFile, QString(), QString());
        form.archiveLogFile = false;
        return written;
    };
}

} // namespace dalvex
