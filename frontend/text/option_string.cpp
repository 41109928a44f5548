#include "option_string.h"

#include "paths.h"

namespace dalvex {

QString portOptionsText(bool infrared, const QString &infraredItem, int port, int speed)
{
    return (infrared ? infraredItem : QString()) + QStringLiteral("+p%1 +b%2 ").arg(port).arg(speed);
}

QString withPortOverride(const QString &portOptions, const QString &portItem)
{
    // "COM3" becomes "+p3" in place of the port item; the items before it
    // (the infrared item) and after it (the speed) stay as they are.
    if (portItem.isEmpty() || !portOptions.contains(QLatin1String("+p"), Qt::CaseInsensitive))
        return portOptions;
    const QString replaced = QStringLiteral("+p") + portItem.mid(3);
    const qsizetype at = portOptions.indexOf(QLatin1String("+p"), 0, Qt::CaseInsensitive);
    const qsizetype blank = portOptions.indexOf(QLatin1Char(' '), at);
    const QString rest = blank < 0 ? QString() : portOptions.mid(blank);
    return portOptions.left(at) + replaced + rest;
}

QString transferOptions(const QString &portOptions, const QString &options, const QString &path)
{
    return portOptions + options + QLatin1Char(' ') + quoted(path);
}

QString withDirection(const QString &options, Direction direction)
{
    return options + (direction == Direction::Receive ? QStringLiteral(" +R") : QStringLiteral(" -R"));
}

} // namespace dalvex
