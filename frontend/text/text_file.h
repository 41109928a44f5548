// Text files shared with the office programs and the terminal: lines end in
// CR LF when written and in CR LF or LF when read; text is in the local
// 8-bit encoding.
//
//   readTextLines(path, lines, error, limit)  false with `error` empty when the
//       file is missing, false with `error` set when it cannot be read; at
//       most `limit` lines (all when negative)
//   writeTextLine(path, text, error)  the file holds `text` and CR LF, replacing
//       what it held; false with `error` set when it could not be written
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dalvex {

bool readTextLines(const QString &path, QStringList &lines, QString &error, int limit = -1);
bool writeTextLine(const QString &path, const QString &text, QString &error);

} // namespace dalvex
