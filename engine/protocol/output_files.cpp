#include "output_files.h"

#include "zumo/case_lookup.h"
#include "zumo/file_io.h"
#include "zumo/version.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumo::protocol {

namespace {

// The result of a file call that gave `err` (0: none).
ResultCode codeOfErrno(int err)
{
    if (err == 0)
        return Er_NOERROR;
    return (err == ENOSPC || err == EDQUOT) ? Er_DISKFULL : Er_PATH;
}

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
        std::string pattern;
        const int fd = createTemporary(directory, kTemporaryPrefix, pattern);
        if (fd < 0)
            return -1;
        // Another run's sweep may have taken the new file before our lock:
        // keep it only if the name still holds it.
        struct stat byFd { };
        struct stat byName { };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 && ::lstat(pattern.c_str(), &byName) == 0 &&
            sameFile(byFd, byName)) {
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
        struct stat byName { };
        if (::fstatat(dfd, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(byName.st_mode))
            continue;
        if (endsWith(name, kBackupSuffix)) {
            const std::string base(name.substr(0, name.size() - kBackupSuffix.size()));
            struct stat baseStat { };
            if (::fstatat(dfd, base.c_str(), &baseStat, AT_SYMLINK_NOFOLLOW) != 0)
                ::unlinkat(dfd, entry->d_name, 0);
            continue;
        }
        const int fd = ::openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat byFd { };
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &byFd) == 0 &&
            ::fstatat(dfd, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(byFd, byName))
            ::unlinkat(dfd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

ResultCode writeBytes(int fd, const std::uint8_t *bytes, std::size_t count)
{
    return codeOfErrno(writeAll(fd, bytes, count));
}

// Appends everything `from` holds to `to`.
ResultCode copyContents(const std::string &from, int to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Er_PATH;
    const ResultCode code = codeOfErrno(copyAll(in, to));
    ::close(in);
    return code;
}

// Flushes to the disk; the descriptor stays open (and locked) until the
// file has its final name.
ResultCode syncDescriptor(int fd) { return codeOfErrno(syncFile(fd)); }

void removeIfSet(std::string &path)
{
    if (!path.empty())
        ::unlink(path.c_str());
    path.clear();
}

} // namespace

std::string fieldDefinitionText(const FieldDefinition &fld, const std::time_t *modified, unsigned long size)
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

ReceivedFile::~ReceivedFile() { discard(); }

void ReceivedFile::discard()
{
    release(m_fldTemp);
    release(m_temp);
    m_prepared = false;
    m_pending.clear();
    m_writeFault = Er_NOERROR;
}

ResultCode ReceivedFile::open(const std::string &target, bool append)
{
    discard();
    m_target = resolveCaseInsensitive(target);
    m_directory = directoryPart(m_target);
    m_append = append;
    struct stat st { };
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

ResultCode ReceivedFile::flush()
{
    if (m_writeFault == Er_NOERROR && !m_pending.empty())
        m_writeFault = writeBytes(m_temp.fd, m_pending.data(), m_pending.size());
    m_pending.clear();
    return m_writeFault;
}

ResultCode ReceivedFile::writeOut() { return m_temp.fd >= 0 ? flush() : Er_NOERROR; }

ResultCode ReceivedFile::appendRecord(std::span<const std::uint8_t> line)
{
    if (m_temp.fd < 0)
        return Er_PATH;
    if (m_writeFault != Er_NOERROR)
        return m_writeFault;
    if (m_pending.size() + line.size() > kBufferSize) {
        if (const ResultCode code = flush(); code != Er_NOERROR)
            return code;
        if (line.size() > kBufferSize)
            return m_writeFault = writeBytes(m_temp.fd, line.data(), line.size());
    }
    m_pending.insert(m_pending.end(), line.begin(), line.end());
    return Er_NOERROR;
}

ResultCode ReceivedFile::writeRecords()
{
    const ResultCode code = flush();
    return code != Er_NOERROR ? code : syncDescriptor(m_temp.fd);
}

ResultCode ReceivedFile::mergeWithOldTarget()
{
    Temporary joined;
    if (makeTemporary(m_directory, joined) < 0)
        return codeOfErrno(errno);
    ResultCode code = copyContents(m_target, joined.fd);
    if (code == Er_NOERROR)
        code = copyContents(m_temp.path, joined.fd);
    if (code == Er_NOERROR)
        code = syncDescriptor(joined.fd);
    release(m_temp);
    m_temp = joined;
    return code;
}

ResultCode ReceivedFile::giveTargetMode()
{
    return ::fchmod(m_temp.fd, modeForReplacing(m_target)) == 0 ? Er_NOERROR : Er_PATH;
}

ResultCode ReceivedFile::writeFieldDefinition(const FieldDefinition &fld)
{
    struct stat st { };
    if (::fstat(m_temp.fd, &st) != 0)
        return Er_PATH;
    // Named as the system formed the received name, not as an older file of
    // another case is spelt.
    m_fldPath = resolveCaseInsensitive(m_directory + fld.fileName.substr(0, fld.fileName.rfind('.')) + ".FLD");
    const std::time_t modified = st.st_mtime;
    const std::string text = fieldDefinitionText(fld, &modified, static_cast<unsigned long>(st.st_size));
    if (makeTemporary(m_directory, m_fldTemp) < 0)
        return codeOfErrno(errno);
    ResultCode code = writeBytes(m_fldTemp.fd, reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    if (code == Er_NOERROR)
        code = syncDescriptor(m_fldTemp.fd);
    if (code == Er_NOERROR && ::fchmod(m_fldTemp.fd, modeForReplacing(m_fldPath)) != 0)
        code = Er_PATH;
    return code;
}

ResultCode ReceivedFile::prepare(const FieldDefinition *fld)
{
    if (m_temp.fd < 0)
        return Er_PATH;
    if (m_prepared)
        return Er_NOERROR;
    ResultCode code = writeRecords();
    if (code == Er_NOERROR && m_append && m_existed)
        code = mergeWithOldTarget();
    if (code == Er_NOERROR)
        code = giveTargetMode();
    if (code == Er_NOERROR && fld != nullptr)
        code = writeFieldDefinition(*fld);
    if (code != Er_NOERROR) {
        release(m_fldTemp);
        release(m_temp);
        return code;
    }
    m_prepared = true;
    return Er_NOERROR;
}

// The link is named after the locked ".FLD" temporary, so a sweep leaves it
// alone while that exists. Empty when none is needed or none could be made.
std::string ReceivedFile::keepOldTarget()
{
    if (m_fldTemp.fd < 0 || !m_existed)
        return {};
    std::string link = m_fldTemp.path + std::string(kBackupSuffix);
    if (::link(m_target.c_str(), link.c_str()) != 0)
        return {};
    return link;
}

ResultCode ReceivedFile::putFileInPlace()
{
    if (::rename(m_temp.path.c_str(), m_target.c_str()) != 0)
        return codeOfErrno(errno);
    m_temp.path.clear();
    return Er_NOERROR;
}

ResultCode ReceivedFile::putFieldDefinitionInPlace(std::string &oldTargetLink)
{
    if (::rename(m_fldTemp.path.c_str(), m_fldPath.c_str()) == 0) {
        m_fldTemp.path.clear();
        return Er_NOERROR;
    }
    const ResultCode code = codeOfErrno(errno);
    if (!oldTargetLink.empty()) {
        if (::rename(oldTargetLink.c_str(), m_target.c_str()) == 0)
            oldTargetLink.clear();
    } else if (!m_existed) {
        ::unlink(m_target.c_str());
    }
    return code;
}

ResultCode ReceivedFile::install(const std::function<bool()> &mayReplace)
{
    if (!m_prepared || m_temp.fd < 0)
        return Er_PATH;
    ResultCode code = Er_NOERROR;
    if (mayReplace && !mayReplace())
        code = Er_WRONGFILE;
    std::string oldTargetLink;
    if (code == Er_NOERROR)
        oldTargetLink = keepOldTarget();
    if (code == Er_NOERROR)
        code = putFileInPlace();
    if (code == Er_NOERROR && m_fldTemp.fd >= 0)
        code = putFieldDefinitionInPlace(oldTargetLink);
    removeIfSet(oldTargetLink);
    if (code == Er_NOERROR)
        syncDirectory(m_directory);
    release(m_fldTemp);
    release(m_temp);
    m_prepared = false;
    return code;
}

ResultCode ReceivedFile::commit(const FieldDefinition *fld, const std::function<bool()> &mayReplace)
{
    const ResultCode code = prepare(fld);
    return code != Er_NOERROR ? code : install(mayReplace);
}

} // namespace zumo::protocol
