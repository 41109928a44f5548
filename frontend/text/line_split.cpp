/*
 * Cuts lines at every separator or at the first one, spots control characters, and scrambles the
 * 64-symbol characters of a text with a linear congruential generator whose seed, multiplier and
 * increment stay in the Scrambler between calls.
 */
#include "line_split.h"

#include <algorithm>

namespace dalvex {
namespace {

// The scrambler's 64 symbols: 0-9, the codes 63..90 ("?", "@", A-Z), a-z.
int symbolValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Example: "A" is code 65, so its value is 12; symbolOf(12) gives 63 + 2 = 65 back.
    if (u >= 63 && u <= 90)
        return u - 63 + 10;
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 38;
    return -1;
}

QChar symbolOf(int value)
{
    if (value < 10)
        return QChar(u'0' + value);
    if (value < 38)
        return QChar(63 + value - 10);
    return QChar(u'a' + value - 38);
}

// Full-period generator modulo 32768 (multiplier 1 mod 4, odd increment).
constexpr qint32 kDefaultMultiplier = 25173;
constexpr qint32 kDefaultIncrement = 13849;
constexpr qint64 kModulus = 32768;

} // namespace

SplitFields splitFields(const QString &line, QChar separator)
{
    SplitFields split;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != separator)
            continue;
        split.separatorFound = true;
        split.fields << line.mid(start, i - start);
        start = i + 1;
        if (split.fields.size() == SplitFields::kMaxFields) {
            // The last field ends at this separator; the rest is dropped.
            split.truncated = true;
            return split;
        }
    }
    // The text after the last separator is always appended, even when empty: "A;" gives {"A", ""}.
    split.fields << line.mid(start);
    return split;
}

NameParts splitAtFirst(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {text, QString(), false};
    return {text.left(at), text.mid(at + 1), true};
}

QString Scrambler::Pretvorba(
    QString &text, std::optional<qint32> seed, std::optional<qint32> a, std::optional<qint32> b)
{
    // A seed left out continues from where the last call stopped, so scrambling back needs the
    // same seed passed again. With a = 7 the multiplier is 29 and with b = 7 the increment is 15;
    // without them the previous numbers stay, or the defaults on first use.
    if (seed)
        m_seed = *seed;
    // 64-bit arithmetic throughout: no argument can overflow the products,
    // and C++'s remainder keeps the sign of a negative value.
    if (a)
        m_multiplier = static_cast<qint32>((4 * qint64{*a} + 1) % kModulus);
    else if (m_multiplier == 0)
        m_multiplier = kDefaultMultiplier;
    if (b)
        m_increment = static_cast<qint32>((2 * qint64{*b} + 1) % kModulus);
    else if (m_increment == 0)
        m_increment = kDefaultIncrement;

    // Only alphabet characters advance the generator, and each result is again in the alphabet, so
    // a second pass with the same numbers advances at the same positions and XORs the same six
    // bits away.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int value = symbolValue(text[i]);
        if (value < 0)
            continue;
        m_seed = static_cast<qint32>((qint64{m_seed} * m_multiplier + m_increment) % kModulus);
        text[i] = symbolOf(value ^ (m_seed & 63));
    }
    return text;
}

bool holdsControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace dalvex
