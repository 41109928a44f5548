// LOG.txt on disk. The program directory may hold anything a terminal or
// another user put there, so the log is only ever written as a regular file
// of its own name: a symbolic link named LOG.txt is not followed, a FIFO
// or device named LOG.txt neither blocks the program nor receives the text.
//
//   appendToLog(path, bytes, why)  false with the reason when the log is not
//                                  a regular file or cannot be written
//   isPlainLogFile(path)           the log exists as a regular file itself
//   plainLogFileSize(path)         its size, -1 when it is not one
#pragma once

#include <QByteArray>
#include <QString>

namespace dalvex {

bool appendToLog(const QString &path, const QByteArray &bytes, QString &why);
bool isPlainLogFile(const QString &path);
qint64 plainLogFileSize(const QString &path);

} // namespace dalvex
