/*
 * Reads text files line by line through a raw descriptor and a growing buffer, and writes one-line
 * files through QFile. LineReader::open must succeed before next yields lines. next calls fill
 * whenever no newline is pending, and fill drops the consumed front of the buffer before reading
 * another chunk, so m_start always marks the first unread byte.
 */
#include "text_file.h"

#include "zumo/retry.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {
namespace {

constexpr qsizetype kChunk = 16 * 1024;

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A whole line without its CR: kept, or dropped when it is over the cap.
LineReader::Next finished(QByteArray &line, bool skipped)
{
    // The CR is removed before the cap test, so a line of exactly kLineCap bytes plus CR is still
    // returned.
    if (line.endsWith('\r'))
        line.chop(1);
    if (!skipped && line.size() <= kLineCap)
        return LineReader::Next::Line;
    line.clear();
    return LineReader::Next::TooLong;
}

} // namespace

LineReader::~LineReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

LineReader::Opened LineReader::open(const QString &path, QString &error)
{
    // Cleared so that Missing comes back with an empty error, which is how readTextLines' callers
    // tell it from Unusable.
    error.clear();
    // O_NONBLOCK: opening a FIFO without a writer, or a device, must not
    // wait; only a regular file is read, and reads of one never block.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return Opened::Missing;
        error = systemError(err);
        return Opened::Unusable;
    }
    struct stat info { };
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(m_fd);
        m_fd = -1;
        return Opened::Unusable;
    }
    return Opened::Yes;
}

bool LineReader::fill(QString &error)
{
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    const ssize_t n =
        zumo::retryOnInterrupt([&] { return ::read(m_fd, m_buffer.data() + had, static_cast<size_t>(kChunk)); });
    if (n < 0) {
        error = systemError(errno);
        // The buffer shrinks back, so the grown but unread bytes never look like data.
        m_buffer.resize(had);
        return false;
    }
    m_buffer.resize(had + n);
    m_atEnd = n == 0;
    return true;
}

LineReader::Next LineReader::next(QByteArray &line, QString &error)
{
    line.clear();
    if (m_fd < 0)
        return Next::End;
    bool skipping = false; // the line is over the cap: its bytes are dropped
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_start);
        if (end >= 0) {
            line = skipping ? QByteArray() : m_buffer.mid(m_start, end - m_start);
            m_start = end + 1;
            return finished(line, skipping);
        }
        // The cap and a CR that may end the line.
        if (m_buffer.size() - m_start > kLineCap + 1) {
            skipping = true;
            m_buffer.clear();
            m_start = 0;
        }
        if (m_atEnd) {
            // A line being skipped at the end still returns TooLong, even when none of its bytes
            // are left.
            if (!skipping && m_start >= m_buffer.size())
                return Next::End;
            line = skipping ? QByteArray() : m_buffer.mid(m_start);
            m_start = m_buffer.size();
            return finished(line, skipping);
        }
        if (!fill(error))
            return Next::Failed;
    }
}

bool readTextLines(const QString &path, std::vector<TextLine> &lines, QString &error, int limit)
{
    LineReader reader;
    switch (reader.open(path, error)) {
    case LineReader::Opened::Missing: return false;
    case LineReader::Opened::Unusable: return false;
    case LineReader::Opened::Yes: break;
    }
    // Cleared only after the file opened, so a missing or unusable file leaves the caller's lines
    // untouched.
    lines.clear();
    QByteArray bytes;
    // Reaching the limit returns true without reading further; a limit of 0 yields no lines.
    while (limit < 0 || std::ssize(lines) < limit) {
        switch (reader.next(bytes, error)) {
        case LineReader::Next::Line: lines.push_back({QString::fromLocal8Bit(bytes), false}); break;
        case LineReader::Next::TooLong: lines.push_back({QString(), true}); break;
        case LineReader::Next::End: return true;
        // A read failure returns false and keeps the lines read so far in `lines`.
        case LineReader::Next::Failed: return false;
        }
    }
    return true;
}

bool writeTextLine(const QString &path, const QString &text, QString &error)
{
    QFile file(path);
    // The text is encoded in the local 8-bit encoding with CR LF added; a short write or a failed
    // flush is reported with QFile's error text.
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace dalvex
