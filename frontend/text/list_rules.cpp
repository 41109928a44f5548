#include "list_rules.h"

#include "line_split.h"
#include "paths.h"

#include "zumo/ascii.h"
#include "zumo/program_file.h"

#include <QFileInfo>

#include <algorithm>

namespace dalvex {

std::optional<ListEntry> listEntry(const QString &line)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    const SplitFields split = splitFields(line, QLatin1Char(';'));
    if (!split.separatorFound)
        return ListEntry{slashes(line.trimmed()), QString()};
    return ListEntry{slashes(split.field(0).trimmed()), split.field(1)};
}

std::optional<CopyList> copyList(QStringList lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    const QString last = lines.takeLast();
    const SplitFields split = splitFields(last, QLatin1Char(';'));
    CopyList list;
    list.target = slashes(split.separatorFound ? split.field(0).trimmed() : last.trimmed());
    for (const QString &line : std::as_const(lines))
        if (!line.trimmed().isEmpty())
            list.files << line.trimmed();
    return list;
}

std::optional<QString> sendStatusOf(const QString &fileText, int code)
{
    // Exact case, as the office program names its file.
    if (!fileText.contains(QLatin1String("ZAL.DAT"), Qt::CaseSensitive))
        return std::nullopt;
    return code == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

ZalSequence::Step ZalSequence::after(const QString &file, int code)
{
    const bool zal = QFileInfo(file).fileName().compare(QLatin1String("ZAL.DAT"), Qt::CaseInsensitive) == 0;
    Step step;
    if (zal) {
        m_zalSent = code == 0;
        step.emptySentFile = m_zalSent;
    }
    step.resetStatus = zal || !m_zalSent;
    return step;
}

bool isOwnFile(const QString &name)
{
    static const QStringList names{
        QStringLiteral("LOG.TXT"),    QStringLiteral("VEVARAVEV AVE.INI"), QStringLiteral("ZALOK.DAT"),
        QStringLiteral("OK.DAT"),     QStringLiteral("OKVSE.DAT"),         QStringLiteral("TMP.NOT"),
        QStringLiteral("TMP.VEN"),    QStringLiteral("ID.DAT"),            QStringLiteral("ID1.DAT"),
        QStringLiteral("ID.HAS"),     QStringLiteral("DALVEX"),
    };
    // Lists, cycle and wake-up files, whatever they are called.
    static const QStringList types{QStringLiteral("NOT"), QStringLiteral("VEN"), QStringLiteral("KRG"),
                                   QStringLiteral("WKP")};
    const QString upper = name.toUpper();
    const qsizetype dot = upper.lastIndexOf(u'.');
    return names.contains(upper) || (dot >= 0 && types.contains(upper.mid(dot + 1)));
}

bool isFieldList(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!(c == u',' || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

bool isProgramExtension(const QString &extension)
{
    return zumo::programFileType(extension.toStdString()) != 0;
}

bool isIdentity(const QString &id)
{
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (zumo::isAsciiLetter(char(c.unicode())) || zumo::isAsciiDigit(char(c.unicode())));
    });
}

} // namespace dalvex
