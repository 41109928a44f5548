#include "text_file.h"

#include <QFile>

namespace dalvex {

bool readTextLines(const QString &path, QStringList &lines, QString &error, int limit)
{
    error.clear();
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    lines.clear();
    while (!file.atEnd() && (limit < 0 || lines.size() < limit)) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromLocal8Bit(line));
    }
    return true;
}

bool writeTextLine(const QString &path, const QString &text, QString &error)
{
    QFile file(path);
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace dalvex
