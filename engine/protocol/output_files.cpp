#include "output_files.h"

#include "result.h"

#include "zumo/case_lookup.h"
#include "zumo/version.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zumo::protocol {

namespace {

using engine::Er_DISKFULL;
using engine::Er_NOERROR;
using engine::Er_PATH;
using engine::Er_WRONGFILE;

int codeOfErrno(int err) { return (err == ENOSPC || err == EDQUOT) ? Er_DISKFULL : Er_PATH; }

// "dir/" of "dir/NAME.EXT"; empty for a bare name (the current directory).
std::string directoryPart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

constexpr std::string_view kTemporaryPrefix = ".zumo-";
constexpr std::string_view kBackupSuffix = ".old";

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new empty file beside the target, locked (flock) for as long as this run
// holds it open: a later run tells the leftovers of a killed run from the
// files of a live one by the lock. Returns the descriptor, or -1 with errno.
int makeTemporary(const std::string &directory, Temporary &out)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = directory + std::string(kTemporaryPrefix) + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another run's sweep may have taken the new file before our lock:
        // keep it only if the name still holds it.
        struct stat byFd {};
        struct stat byName {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 &&
            ::lstat(pattern.c_str(), &byName) == 0 && sameFile(byFd, byName)) {
            out.path = pattern;
            out.fd = fd;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Drops the temporary: its name unless it was renamed away, then the
// descriptor (which releases the lock).
void release(Temporary &t)
{
    if (!t.path.empty())
        ::unlink(t.path.c_str());
    if (t.fd >= 0)
        ::close(t.fd);
    t = Temporary{};
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Removes what killed runs left in `directory`: temporaries nobody holds a
// lock on, and backup links whose temporary is gone. Symlinks and anything
// that is not a regular file are left alone.
void removeStaleTemporaries(const std::string &directory)
{
    DIR *dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return;
    const int dfd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
            continue;
        struct stat byName {};
        if (::fstatat(dfd, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(byName.st_mode))
            continue;
        if (endsWith(name, kBackupSuffix)) {
            const std::string base(name.substr(0, name.size() - kBackupSuffix.size()));
            struct stat baseStat {};
            if (::fstatat(dfd, base.c_str(), &baseStat, AT_SYMLINK_NOFOLLOW) != 0)
                ::unlinkat(dfd, entry->d_name, 0);
            continue;
        }
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat byFd {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 &&
            ::fstatat(dfd, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(byFd, byName))
            ::unlinkat(dfd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

int writeAll(int fd, const std::uint8_t *bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return codeOfErrno(errno);
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return Er_NOERROR;
}

// Appends everything `from` holds to `to`.
int copyContents(const std::string &from, int to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Er_PATH;
    std::uint8_t buffer[65536];
    int code = Er_NOERROR;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            code = Er_PATH;
            break;
        }
        if (n == 0)
            break;
        code = writeAll(to, buffer, static_cast<std::size_t>(n));
        if (code != Er_NOERROR)
            break;
    }
    ::close(in);
    return code;
}

// Flushes to the disk; the descriptor stays open (and locked) until the
// file has its final name.
int syncDescriptor(int fd)
{
    if (::fsync(fd) != 0 && errno != EINVAL)
        return codeOfErrno(errno);
    return Er_NOERROR;
}

// The mode a file replacing `path` gets: the old file's, else what a plain
// creation would give under the process's umask.
// Puts the renames in `directory` on the disk as well. Best effort: the
// files are complete and in place by now, and a failure here cannot undo
// that, so it must not turn a delivered file into a reported failure.
void syncDirectory(const std::string &directory)
{
#ifdef O_DIRECTORY
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)directory; // Windows: the replacing rename itself writes through
#endif
}

mode_t modeFor(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

void removeIfSet(std::string &path)
{
    if (!path.empty())
        ::unlink(path.c_str());
    path.clear();
}

} // namespace

std::string fieldDefinitionText(const FieldDefinition &fld, const std::time_t *modified,
                                unsigned long size)
{
    std::string text;
    char line[128];
    text += "* created by Orvanta for Windows95/NT DLL Version " ZUMO_ENGINE_VERSION "\r\n";
    text += "*   field definitions of the received file\r\n";
    text += "file\t" + fld.fileName + "\r\n";
    std::tm local{};
    if (modified != nullptr && ::localtime_r(modified, &local) != nullptr) {
        std::snprintf(line, sizeof line, "date\t%4u-%02u-%02u %2u:%02u:%02u\r\n",
                      static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec) & ~1U);
        text += line;
    }
    std::snprintf(line, sizeof line, "size\t%lu\r\n", size);
    text += line;
    std::snprintf(line, sizeof line, fld.records <= 1 ? "record\t%lu\r\n" : "records\t%lu\r\n", fld.records);
    text += line;
    if (fld.fieldLengths.size() == 1) {
        text += "field\t" + std::to_string(fld.fieldLengths.front());
    } else {
        text += "fields\t";
        for (std::size_t i = 0; i < fld.fieldLengths.size(); ++i)
            text += (i == 0 ? "" : " ") + std::to_string(fld.fieldLengths[i]);
    }
    text += "\r\n";
    return text;
}

std::uint64_t freeSpaceOf(const std::string &directory)
{
    struct statvfs vfs {};
    if (::statvfs(directory.empty() ? "." : directory.c_str(), &vfs) != 0)
        return 0;
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

ReceivedFile::~ReceivedFile() { discard(); }

void ReceivedFile::discard()
{
    release(m_fldTemp);
    release(m_temp);
    m_prepared = false;
    m_pending.clear();
    m_writeFault = Er_NOERROR;
}

int ReceivedFile::open(const std::string &target, bool append)
{
    discard();
    m_target = resolveCaseInsensitive(target);
    m_directory = directoryPart(m_target);
    m_append = append;
    struct stat st {};
    m_existed = ::stat(m_target.c_str(), &st) == 0;
    // The old file must be one we could have written in place.
    if (m_existed && (!S_ISREG(st.st_mode) || ::access(m_target.c_str(), W_OK) != 0))
        return Er_PATH;
    removeStaleTemporaries(m_directory);
    if (makeTemporary(m_directory, m_temp) < 0)
        return codeOfErrno(errno);
    m_pending.reserve(kBufferSize);
    return Er_NOERROR;
}

int ReceivedFile::flush()
{
    if (m_writeFault == Er_NOERROR && !m_pending.empty())
        m_writeFault = writeAll(m_temp.fd, m_pending.data(), m_pending.size());
    m_pending.clear();
    return m_writeFault;
}

int ReceivedFile::writeOut() { return m_temp.fd >= 0 ? flush() : engine::Er_NOERROR; }

int ReceivedFile::appendRecord(std::span<const std::uint8_t> line)
{
    if (m_temp.fd < 0)
        return Er_PATH;
    if (m_writeFault != Er_NOERROR)
        return m_writeFault;
    if (m_pending.size() + line.size() > kBufferSize) {
        if (const int code = flush(); code != Er_NOERROR)
            return code;
        if (line.size() > kBufferSize)
            return m_writeFault = writeAll(m_temp.fd, line.data(), line.size());
    }
    m_pending.insert(m_pending.end(), line.begin(), line.end());
    return Er_NOERROR;
}

int ReceivedFile::prepare(const FieldDefinition *fld)
{
    if (m_temp.fd < 0)
        return Er_PATH;
    if (m_prepared)
        return Er_NOERROR;
    int code = flush();
    if (code == Er_NOERROR)
        code = syncDescriptor(m_temp.fd);

    // Append: old contents and new records, side by side with the target.
    if (code == Er_NOERROR && m_append && m_existed) {
        Temporary joined;
        if (makeTemporary(m_directory, joined) < 0) {
            code = codeOfErrno(errno);
        } else {
            code = copyContents(m_target, joined.fd);
            if (code == Er_NOERROR)
                code = copyContents(m_temp.path, joined.fd);
            if (code == Er_NOERROR)
                code = syncDescriptor(joined.fd);
            release(m_temp);
            m_temp = joined;
        }
    }
    if (code == Er_NOERROR && ::fchmod(m_temp.fd, modeFor(m_target)) != 0)
        code = Er_PATH;

    struct stat st {};
    if (code == Er_NOERROR && ::fstat(m_temp.fd, &st) != 0)
        code = Er_PATH;

    if (code == Er_NOERROR && fld != nullptr) {
        // Named as the system formed the received name, not as an older
        // file of another case is spelt.
        m_fldPath = resolveCaseInsensitive(m_directory + fld->fileName.substr(0, fld->fileName.rfind('.')) +
                                           ".FLD");
        const std::time_t modified = st.st_mtime;
        const std::string text = fieldDefinitionText(*fld, &modified, static_cast<unsigned long>(st.st_size));
        if (makeTemporary(m_directory, m_fldTemp) < 0) {
            code = codeOfErrno(errno);
        } else {
            code = writeAll(m_fldTemp.fd, reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
            if (code == Er_NOERROR)
                code = syncDescriptor(m_fldTemp.fd);
            if (code == Er_NOERROR && ::fchmod(m_fldTemp.fd, modeFor(m_fldPath)) != 0)
                code = Er_PATH;
        }
    }
    if (code != Er_NOERROR) {
        release(m_fldTemp);
        release(m_temp);
        return code;
    }
    m_prepared = true;
    return Er_NOERROR;
}

int ReceivedFile::install(const std::function<bool()> &mayReplace)
{
    if (!m_prepared || m_temp.fd < 0)
        return Er_PATH;
    int code = Er_NOERROR;
    if (mayReplace && !mayReplace())
        code = Er_WRONGFILE;

    // Two renames; keep a link to the old target so the first can be undone
    // if the second fails. The link is named after the locked ".FLD"
    // temporary, so a sweep leaves it alone while that exists.
    std::string backup;
    if (code == Er_NOERROR && m_fldTemp.fd >= 0 && m_existed) {
        backup = m_fldTemp.path + std::string(kBackupSuffix);
        if (::link(m_target.c_str(), backup.c_str()) != 0)
            backup.clear();
    }
    if (code == Er_NOERROR) {
        if (::rename(m_temp.path.c_str(), m_target.c_str()) != 0)
            code = codeOfErrno(errno);
        else
            m_temp.path.clear();
    }
    if (code == Er_NOERROR && m_fldTemp.fd >= 0) {
        if (::rename(m_fldTemp.path.c_str(), m_fldPath.c_str()) != 0) {
            code = codeOfErrno(errno);
            if (!backup.empty()) {
                if (::rename(backup.c_str(), m_target.c_str()) == 0)
                    backup.clear();
            } else if (!m_existed) {
                ::unlink(m_target.c_str());
            }
        } else {
            m_fldTemp.path.clear();
        }
    }
    removeIfSet(backup);
    if (code == Er_NOERROR)
        syncDirectory(m_directory);
    release(m_fldTemp);
    release(m_temp);
    m_prepared = false;
    return code;
}

int ReceivedFile::commit(const FieldDefinition *fld, const std::function<bool()> &mayReplace)
{
    const int code = prepare(fld);
    return code != Er_NOERROR ? code : install(mayReplace);
}

} // namespace zumo::protocol
