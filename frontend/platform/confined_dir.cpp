/*
 * Walks and creates the directories named by below one component at a time, each opened relative
 * to its parent's descriptor. DirFd holds the current parent and closes it as the walk moves down.
 * classify turns a failed open into the result the caller gets, with why set to the path reached
 * and the system's message.
 */
#include "confined_dir.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {
namespace {

// O_NOFOLLOW makes a link at the name fail with ELOOP, and O_DIRECTORY makes anything but a
// directory fail with ENOTDIR; both lead to classify.
constexpr int kDirectoryOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString systemError(const QString &what, int err)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// Owns one descriptor, or none when it is negative; copying is deleted so the descriptor is closed
// only once.
class DirFd {
public:
    explicit DirFd(int fd)
        : m_fd(fd)
    { }
    ~DirFd() { reset(-1); }
    DirFd(const DirFd &) = delete;
    DirFd &operator=(const DirFd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Why `name` under `dir` could not be opened as a directory.
BelowRoot classify(int dir, const QByteArray &name)
{
    struct stat info { };
    if (::fstatat(dir, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return BelowRoot::Failed;
    if (S_ISLNK(info.st_mode))
        return BelowRoot::CrossesLink;
    // A directory that still would not open reads as a plain failure.
    return S_ISDIR(info.st_mode) ? BelowRoot::Failed : BelowRoot::NotADirectory;
}

} // namespace

BelowRoot makeBelowRoot(const QString &root, const QStringList &below, QString &why)
{
    // The root is the operator's: it may itself lie behind a link.
    DirFd dir(::open(QFile::encodeName(root.isEmpty() ? QStringLiteral("/") : root).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        const int err = errno;
        why = systemError(root, err);
        return err == ENOTDIR ? BelowRoot::NotADirectory : BelowRoot::Failed;
    }
    QString walked = root;
    for (const QString &part : below) {
        const QByteArray name = QFile::encodeName(part);
        walked += u'/' + part;
        int next = ::openat(dir.get(), name.constData(), kDirectoryOpen);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted, since something may have appeared at the name after the open;
            // the reopen uses the same flags, so a link found there is still refused.
            if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
                why = systemError(walked, errno);
                return BelowRoot::Failed;
            }
            next = ::openat(dir.get(), name.constData(), kDirectoryOpen);
        }
        if (next < 0) {
            const int err = errno;
            why = systemError(walked, err);
            if (err == ELOOP || err == ENOTDIR)
                return classify(dir.get(), name);
            return BelowRoot::Failed;
        }
        dir.reset(next);
    }
    return BelowRoot::Ready;
}

} // namespace dalvex
