/*
 * Formats the one-line stderr reports of a batch run; each caller text passes through
 * simplified(), which turns its line breaks and runs of blanks into single spaces.
 */
#include "batch_report.h"

#include <zumo/result_codes.h>

namespace dalvex {

QString batchResultLine(
    const QString &stamp, int code, const QString &file, const QString &heading, const QString &details)
{
    const char *name = zumo::resultName(code);
    QString meaning = heading;
    // The details open with the file, or with a reason line before it.
    const QString first = details.section(QStringLiteral("\r\n"), 0, 0);
    // A reason line is added to the heading only when the details have a first line that is not
    // the file line; empty details add nothing.
    if (!first.isEmpty() && !first.startsWith(QLatin1String("Datoteka: ")))
        meaning += QLatin1Char(' ') + first;
    return QStringLiteral("Dalvex: %1 %2 %3 %4: %5")
        .arg(stamp)
        .arg(code)
        .arg(name ? QString::fromLatin1(name) : QStringLiteral("-"), file, meaning.simplified());
}

QString batchMessageLine(const QString &stamp, int number, const QString &title, const QString &text)
{
    return QStringLiteral("Dalvex: %1 message %2 %3: %4")
        .arg(stamp)
        .arg(number)
        .arg(title.simplified(), text.simplified());
}

} // namespace dalvex
