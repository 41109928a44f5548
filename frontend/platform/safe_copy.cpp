/*
 * Checks the names on the terminal's copy list and copies a file into a directory without
 * following a link at either end. The source is opened with O_NOFOLLOW and checked with fstat on
 * that same descriptor; the target is checked with lstat. The bytes go to a mkostemp file in the
 * target directory, which is synced and then renamed over the target. Fd closes each descriptor on
 * every early return; release hands the output descriptor to an explicit close so that its error
 * is seen.
 */
#include "safe_copy.h"

#include "line_split.h"

#include "zumo/file_io.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {
namespace {

constexpr mode_t kAnyExecute = S_IXUSR | S_IXGRP | S_IXOTH;

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

QString systemError(const char *what, int err)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

bool isPlainFileName(const QString &name)
{
    // Refusing any "..", even inside a name such as "A..B", is stricter than refusing the path
    // component alone; "." is tested last because it passes every other test.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    if (holdsControlCharacter(name) || name.contains(u'/') || name.contains(u'\\'))
        return false;
    return name != QLatin1String(".");
}

CopyOutcome copyIntoDirectory(const QString &source, const QString &targetDir, const QString &name, QString &why)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    // O_NONBLOCK keeps the open from hanging on a FIFO; such a source then fails the S_ISREG test.
    Fd in(::open(sourcePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat sourceStat { };
    if (in.get() < 0 || ::fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return CopyOutcome::SourceUnusable;

    const QString dir = targetDir.endsWith(u'/') ? targetDir : targetDir + u'/';
    const QByteArray targetPath = QFile::encodeName(dir + name);
    struct stat targetStat { };
    if (::lstat(targetPath.constData(), &targetStat) == 0) {
        if (!S_ISREG(targetStat.st_mode) || (targetStat.st_mode & kAnyExecute) != 0)
            return CopyOutcome::TargetRefused;
        // The same device and inode means source and target are one file: the bytes are already in
        // place, so nothing is written.
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return CopyOutcome::Copied; // the target directory is the receiving one
    } else if (errno != ENOENT) {
        why = systemError("lstat", errno);
        return CopyOutcome::Failed;
    }

    QByteArray temporary = QFile::encodeName(dir + QStringLiteral(".dalvex-XXXXXX"));
    Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) {
        why = systemError("mkostemp", errno);
        return CopyOutcome::Failed;
    }
    // The source's permissions without any execute bit: a copy is data.
    const mode_t mode = sourceStat.st_mode & 0666;
    // Each later step runs only while err is still 0, so the errno of the first step that failed
    // is the one reported.
    int err = zumo::copyAll(in.get(), out.get());
    // The mode is set explicitly because mkostemp creates the file with mode 0600; a source of
    // mode 0755 gives a copy of mode 0644.
    if (err == 0 && ::fchmod(out.get(), mode) != 0)
        err = errno;
    if (err == 0)
        err = zumo::syncFile(out.get());
    // The close is checked because a deferred write error may surface only there; release comes
    // first so that the Fd destructor does not close the descriptor again.
    if (err == 0 && ::close(out.release()) != 0)
        err = errno;
    if (err != 0) {
        why = systemError("write", err);
        ::unlink(temporary.constData());
        return CopyOutcome::Failed;
    }
    // rename() replaces the directory entry itself: a link that appeared
    // there since the check is replaced, not followed.
    if (::rename(temporary.constData(), targetPath.constData()) != 0) {
        why = systemError("rename", errno);
        ::unlink(temporary.constData());
        return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
}

} // namespace dalvex
