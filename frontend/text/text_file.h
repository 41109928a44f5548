// Text files shared with the office programs and the terminal: lines end in
// CR LF when written and in CR LF or LF when read; text is in the local
// 8-bit encoding.
//
// Every file the operator or the terminal may have placed (lists, cycle
// files, "ID.HAS", ".FLD", instructions) is read through LineReader: it is
// opened without blocking and read only when it is a regular file, so a FIFO
// or a device in its place cannot hold the program; it is read in chunks and
// a line longer than kLineCap comes back as TooLong, its bytes skipped, so
// no file costs more memory than one capped line.
//
//   LineReader reader;  reader.open(path, error)   Opened, Missing, Unusable
//   reader.next(line)   Line, TooLong (line empty), End, Failed
//   readTextLines(path, lines, error, limit)  false with `error` empty when the
//       file is missing, false with `error` set when it cannot be read; at
//       most `limit` lines (all when negative); a line over the cap is kept
//       as a TextLine with tooLong set
//   writeTextLine(path, text, error)  the file holds `text` and CR LF, replacing
//       what it held; false with `error` set when it could not be written
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace dalvex {

inline constexpr qsizetype kLineCap = 64 * 1024;

class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    enum class Opened { Yes, Missing, Unusable };
    // Unusable: not a regular file, or it cannot be opened; `error` says why.
    Opened open(const QString &path, QString &error);

    enum class Next { Line, TooLong, End, Failed };
    // One line without its line end; Failed sets `error`.
    Next next(QByteArray &line, QString &error);

private:
    bool fill(QString &error);

    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    bool m_atEnd = false;
};

struct TextLine {
    QString text;
    bool tooLong = false;
};

bool readTextLines(const QString &path, std::vector<TextLine> &lines, QString &error, int limit = -1);
bool writeTextLine(const QString &path, const QString &text, QString &error);

} // namespace dalvex
