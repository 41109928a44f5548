/*
 * Splits the command line into blank-separated items and reads them by position: item 2 is read as
 * an option mask, and items 3 and 4 are read as either a terminal identity or a port. It also
 * tells a run's kind from the last three characters of a list item, and converts stored texts to
 * numbers, throwing when a text is not a whole number.
 */
#include "command_line.h"

namespace dalvex {
namespace {

// Case-insensitive, so "com3" counts as a port here.
bool isPortItem(const QString &item) { return item.toUpper().startsWith(QLatin1String("COM")); }

// Surrounding blanks are allowed; an empty or non-numeric item gives 0.
int numberOrZero(const QString &item)
{
    bool ok = false;
    const int value = item.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QStringList commandItems(const QString &program, const QString &commandLine)
{
    QStringList items{program};
    const QString text = commandLine.trimmed();
    if (!text.isEmpty())
        items += text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return items;
}

RunKind runKindOf(const QString &listItem)
{
    const QString type = listItem.right(3);
    if (type == QLatin1String("VEN"))
        return RunKind::Send;
    if (type == QLatin1String("NOT"))
        return RunKind::Receive;
    if (type == QLatin1String("KRG"))
        return RunKind::Cycle;
    if (type == QLatin1String("WKP"))
        return RunKind::WakeUp;
    return RunKind::Unknown;
}

std::optional<QString> identityItem(const QStringList &items)
{
    // The count leaves out item 0, the program, so a count of 3 means index 3 exists. A mask of
    // "6" passes the test; "1" or "x" (read as 0) gives no identity.
    const qsizetype count = items.size() - 1;
    if (count < 3 || numberOrZero(items[2]) < 2)
        return std::nullopt;
    std::optional<QString> id;
    if (!isPortItem(items[3]))
        id = items[3];
    // Item 4 wins when both items are identities. If both are ports, the result stays empty:
    // {"P","A.VEN","6","COM3","ID7"} gives "ID7".
    if (count >= 4 && !isPortItem(items[4]))
        id = items[4];
    return id;
}

QString portItem(const QStringList &items)
{
    QString port;
    // The bound check keeps short lists safe. Matching uses contains, not startsWith, and the last
    // match wins.
    for (int i = 3; i <= 4 && i < items.size(); ++i)
        if (items[i].toUpper().contains(QLatin1String("COM")))
            port = items[i].toUpper();
    return port;
}

int toWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The failure carries 13, the type-mismatch number.
    if (!ok)
        throw RunTimeFailure{RunTimeFailure::Kind::TypeMismatch, static_cast<int>(FailureNumber::TypeMismatch),
            QStringLiteral("Type mismatch")};
    return value;
}

} // namespace dalvex
