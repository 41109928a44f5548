#include "output_files.h"

#include "../result.h"

#include "zumo/case_lookup.h"
#include "zumo/version.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zumo::protocol {

namespace {

using engine::Er_DISKFULL;
using engine::Er_NOERROR;
using engine::Er_PATH;

int codeOfErrno(int err) { return (err == ENOSPC || err == EDQUOT) ? Er_DISKFULL : Er_PATH; }

// "dir/" of "dir/NAME.EXT"; empty for a bare name (the current directory).
std::string directoryPart(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// A new empty file beside the target; fills `path`, returns its descriptor
// or -1 with errno set.
int makeTemporary(const std::string &directory, std::string &path)
{
    std::string pattern = directory + ".zumo-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        path = pattern;
    return fd;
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

// Flushes and closes; the first fault's code.
int finishDescriptor(int fd)
{
    int code = Er_NOERROR;
    if (::fsync(fd) != 0 && errno != EINVAL)
        code = codeOfErrno(errno);
    if (::close(fd) != 0 && code == Er_NOERROR)
        code = codeOfErrno(errno);
    return code;
}

// The mode a file replacing `path` gets: the old file's, else what a plain
// creation would give under the process's umask.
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    removeIfSet(m_temp);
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
    m_fd = makeTemporary(m_directory, m_temp);
    if (m_fd < 0)
        return codeOfErrno(errno);
    return Er_NOERROR;
}

int ReceivedFile::appendRecord(std::span<const std::uint8_t> line)
{
    if (m_fd < 0)
        return Er_PATH;
    return writeAll(m_fd, line.data(), line.size());
}

int ReceivedFile::commit(const FieldDefinition *fld)
{
    if (m_fd < 0)
        return Er_PATH;
    int code = finishDescriptor(m_fd);
    m_fd = -1;

    // Append: old contents and new records, side by side with the target.
    if (code == Er_NOERROR && m_append && m_existed) {
        std::string joined;
        const int fd = makeTemporary(m_directory, joined);
        if (fd < 0)
            code = codeOfErrno(errno);
        else {
            code = copyContents(m_target, fd);
            if (code == Er_NOERROR)
                code = copyContents(m_temp, fd);
            const int closed = finishDescriptor(fd);
            if (code == Er_NOERROR)
                code = closed;
            removeIfSet(m_temp);
            m_temp = joined;
        }
    }
    if (code == Er_NOERROR && ::chmod(m_temp.c_str(), modeFor(m_target)) != 0)
        code = Er_PATH;

    struct stat st {};
    if (code == Er_NOERROR && ::stat(m_temp.c_str(), &st) != 0)
        code = Er_PATH;

    std::string fldTemp;
    std::string fldPath;
    if (code == Er_NOERROR && fld != nullptr) {
        // Named as the system formed the received name, not as an older
        // file of another case is spelt.
        fldPath = resolveCaseInsensitive(m_directory + fld->fileName.substr(0, fld->fileName.rfind('.')) +
                                                 ".FLD");
        const std::time_t modified = st.st_mtime;
        const std::string text = fieldDefinitionText(*fld, &modified, static_cast<unsigned long>(st.st_size));
        const int fd = makeTemporary(m_directory, fldTemp);
        if (fd < 0)
            code = codeOfErrno(errno);
        else {
            code = writeAll(fd, reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
            const int closed = finishDescriptor(fd);
            if (code == Er_NOERROR)
                code = closed;
            if (code == Er_NOERROR && ::chmod(fldTemp.c_str(), modeFor(fldPath)) != 0)
                code = Er_PATH;
        }
    }

    // Two renames; keep a link to the old target so the first can be undone
    // if the second fails.
    std::string backup;
    if (code == Er_NOERROR && !fldTemp.empty() && m_existed) {
        backup = m_temp + ".old";
        if (::link(m_target.c_str(), backup.c_str()) != 0)
            backup.clear();
    }
    if (code == Er_NOERROR) {
        if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
            code = codeOfErrno(errno);
        else
            m_temp.clear();
    }
    if (code == Er_NOERROR && !fldTemp.empty()) {
        if (::rename(fldTemp.c_str(), fldPath.c_str()) != 0) {
            code = codeOfErrno(errno);
            if (!backup.empty()) {
                if (::rename(backup.c_str(), m_target.c_str()) == 0)
                    backup.clear();
            } else if (!m_existed) {
                ::unlink(m_target.c_str());
            }
        } else {
            fldTemp.clear();
        }
    }
    removeIfSet(backup);
    removeIfSet(fldTemp);
    removeIfSet(m_temp);
    return code;
}

} // namespace zumo::protocol
