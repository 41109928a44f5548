/*
 * Writes and checks the log with raw POSIX calls so that a link, FIFO or device named like the log
 * is refused. appendToLog creates a missing log (mode 0644 before umask) and opens it without
 * following a final link or waiting on a FIFO. It then checks the opened descriptor before
 * writing. The size query uses lstat, so a link or a missing file gives -1.
 */
#include "log_file.h"

#include "zumo/file_io.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {

bool appendToLog(const QString &path, const QByteArray &bytes, QString &why)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a reader returns at once instead of
    // waiting for one; the check after the open turns it away.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ELOOP ? QStringLiteral("is a symbolic link") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info { };
    // fstat judges the file that was actually opened, not whatever the path may name afterwards.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        why = QStringLiteral("is not a regular file");
    if (ok) {
        if (const int err = zumo::writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())); err != 0) {
            why = QString::fromLocal8Bit(std::strerror(err));
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

qint64 plainLogFileSize(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<qint64>(info.st_size);
}

bool isPlainLogFile(const QString &path) { return plainLogFileSize(path) >= 0; }

} // namespace dalvex
