/*
 * Writes one file as the only entry of a new zip archive with libzip, building it under a hidden
 * mkstemp name beside the target and renaming it into place. writeSingleFileZip creates the
 * temporary file and sets its mode. fillArchive then reopens it by path, adds the source as one
 * deflated entry and closes it. Every failure after mkstemp unlinks the temporary file.
 */
#include "zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include "zumo/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {
namespace {

constexpr zip_uint32_t kDeflateLevel = 9;

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString zipReason(zip_error_t *error)
{
    const QString text = QString::fromUtf8(zip_error_strerror(error));
    // The text from zip_error_strerror belongs to the error object, so it is copied into the
    // QString before zip_error_fini releases it.
    zip_error_fini(error);
    return text;
}

// The temporary file is mkstemp's (mode 0600); the archive gets the mode any
// other file of the program gets.
void giveUsualMode(int fd) { ::fchmod(fd, zumo::modeFromUmask()); }

// Fills the archive at `tempPath` (an empty file) with the one entry.
bool fillArchive(const QByteArray &tempPath, const QString &sourcePath, const QString &entryName, QString &reason)
{
    int openError = 0;
    // ZIP_TRUNCATE ignores whatever the file holds, so the archive starts with no entries.
    zip_t *archive = zip_open(tempPath.constData(), ZIP_TRUNCATE, &openError);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        reason = zipReason(&error);
        return false;
    }
    zip_error_t error;
    zip_error_init(&error);
    // A start and length of 0 take the whole file; libzip reads it when zip_close writes the
    // archive.
    zip_source_t *source = zip_source_file_create(QFile::encodeName(sourcePath).constData(), 0, 0, &error);
    if (source == nullptr) {
        reason = zipReason(&error);
        zip_discard(archive);
        return false;
    }
    // The error object is finished here because later failures are read from the archive with
    // zip_strerror.
    zip_error_fini(&error);
    const zip_int64_t index = zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        reason = QString::fromUtf8(zip_strerror(archive));
        // A failed zip_file_add leaves the source with the caller, so it is freed here; after a
        // success the archive owns it.
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
        zip_close(archive) != 0) {
        reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

bool writeSingleFileZip(
    const QString &archivePath, const QString &sourcePath, const QString &entryName, QString &reason)
{
    const QFileInfo source(sourcePath);
    if (!source.isFile()) {
        reason = systemReason(ENOENT);
        return false;
    }

    const QFileInfo target(archivePath);
    QByteArray tempPath =
        QFile::encodeName(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    // mkstemp replaces the six X's in place, so tempPath is a writable copy that holds the real
    // name afterwards; a target A.ZIP starts from ".A.ZIP.XXXXXX".
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        reason = systemReason(errno);
        return false;
    }
    giveUsualMode(fd);
    ::close(fd);

    if (!fillArchive(tempPath, sourcePath, entryName, reason)) {
        ::unlink(tempPath.constData());
        return false;
    }
    // A rename within one directory replaces an archive of the same name in a single step.
    if (std::rename(tempPath.constData(), QFile::encodeName(archivePath).constData()) != 0) {
        reason = systemReason(errno);
        ::unlink(tempPath.constData());
        return false;
    }
    return true;
}

} // namespace dalvex
