/*
 * Reads list lines and copy lists, gives the status text for a sent "ZAL.DAT", decides line by
 * line when the status file is reset, and classifies names as own files, field lists, program
 * extensions or identities. Only ZalSequence keeps state: its flag carries from one call to the
 * next, so the lines of a list must be fed to it in order.
 */
#include "list_rules.h"

#include "line_split.h"
#include "paths.h"

#include "zumo/ascii.h"
#include "zumo/operator_files.h"
#include "zumo/program_file.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>

namespace dalvex {

std::optional<ListEntry> listEntry(const QString &line)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    const SplitFields split = splitFields(line, QLatin1Char(';'));
    if (!split.separatorFound)
        return ListEntry{slashes(line.trimmed()), QString()};
    // Only the options up to a second ";" are kept, and they are not trimmed: "A.DAT; +F30;x"
    // gives " +F30".
    return ListEntry{slashes(split.field(0).trimmed()), split.field(1)};
}

std::optional<CopyList> copyList(QStringList lines)
{
    // Trailing blank lines go first, so the target is the last line with text; blank lines between
    // files are skipped below.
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
    // Only the file name part is compared, ignoring case, so "/w/zal.dat" counts.
    const bool zal = QFileInfo(file).fileName().compare(QLatin1String("ZAL.DAT"), Qt::CaseInsensitive) == 0;
    Step step;
    if (zal) {
        // Only a "ZAL.DAT" line changes the flag. Trace: "ZAL.DAT" sent with code 0, then "B": the
        // first step resets and empties, "B" does neither. If "ZAL.DAT" fails, both steps reset.
        m_zalSent = code == 0;
        step.emptySentFile = m_zalSent;
    }
    step.resetStatus = zal || !m_zalSent;
    return step;
}

bool isOwnFile(const QString &name)
{
    // Beside the files no terminal may write and the operator file types:
    // the copy list, the temporary lists, the settings file (when the
    // program directory is its folder) and the program itself.
    static const std::array<std::string_view, 5> kMoreOwnFiles{
        zumo::kCopyListFile, zumo::kTemporaryReceiveList, zumo::kTemporarySendList, "Vevaravev AVE.ini", "Dalvex"};
    const QByteArray latin = name.toLatin1();
    const std::string_view view(latin.constData(), static_cast<std::size_t>(latin.size()));
    if (zumo::isFileNoTerminalWrites(view))
        return true;
    for (std::string_view own : kMoreOwnFiles)
        if (zumo::equalsIgnoreCaseAscii(view, own))
            return true;
    return false;
}

bool isFieldList(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only the characters are checked, not their order: "," and ",," pass too.
    for (const QChar c : text)
        if (!(c == u',' || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

// The extension is passed as UTF-8; a type of 0 means it is no program file.
bool isProgramExtension(const QString &extension) { return zumo::programFileType(extension.toStdString()) != 0; }

bool isIdentity(const QString &id)
{
    // An empty id passes, since all_of holds on no characters; a code of 0x80 or more is refused
    // before it is narrowed to char.
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (zumo::isAsciiLetter(char(c.unicode())) || zumo::isAsciiDigit(char(c.unicode())));
    });
}

} // namespace dalvex
