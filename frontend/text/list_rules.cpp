#include "list_rules.h"

#include "line_split.h"
#include "paths.h"

#include <QFileInfo>

namespace dalvex {

std::optional<ListEntry> listEntry(const QString &line)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    LineSplitter splitter;
    splitter.Rezanje_vrstice_podrobno(line, QLatin1Char(';'));
    if (splitter.fields[1] == kNoSeparator)
        return ListEntry{slashes(line.trimmed()), QString()};
    return ListEntry{slashes(splitter.fields[1].trimmed()), splitter.fields[2]};
}

std::optional<CopyList> copyList(QStringList lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    const QString last = lines.takeLast();
    LineSplitter splitter;
    splitter.Rezanje_vrstice_podrobno(last, QLatin1Char(';'));
    CopyList list;
    list.target = slashes(splitter.fields[1] == kNoSeparator ? last.trimmed() : splitter.fields[1].trimmed());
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
    return extension == QLatin1String("PD3") || extension == QLatin1String("FN3")
           || extension == QLatin1String("PD4");
}

bool isIdentity(const QString &id)
{
    for (const QChar c : id) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (!digit && !letter)
            return false;
    }
    return true;
}

} // namespace dalvex
