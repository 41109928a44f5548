// Line splitting of lists, cycle files and file names, and the keyed
// scrambling of stored setting values.
//
//   splitFields("A;B;C", ';')   fields {A, B, C}, separatorFound
//   splitFields("ABC", ';')     fields {ABC}, no separator found
//   splitAtFirst("ZAL.DAT", '.')     name "ZAL", extension "DAT"
//   splitAtFirst("ZAL", '.')         name "ZAL", extension "", no separator
//       found
//   holdsControlCharacter("A.TXT\0;+F5"), ("A\tB")  true; ("A.TXT;+F5")  false
//   Scrambler::Pretvorba(text, seed, a, b) twice with the same numbers gives
//       the text back; characters outside its 64-symbol alphabet stay put.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dalvex {

// One line cut at every separator. A line with more than 98 separators
// keeps its first kMaxFields fields (the last ending at the 99th separator)
// and is marked truncated.
struct SplitFields {
    static constexpr qsizetype kMaxFields = 99;
    QStringList fields; // never empty: a line without separator is one field
    bool separatorFound = false;
    bool truncated = false;
    // Field `index` (from 0), empty when the line has fewer.
    QString field(qsizetype index) const { return fields.value(index); }
};
SplitFields splitFields(const QString &line, QChar separator);

// A text cut at its first separator; without one, the whole text is the name.
struct NameParts {
    QString name;
    QString extension;
    bool separatorFound = false;
};
NameParts splitAtFirst(const QString &text, QChar separator);

class Scrambler {
public:
    QString Pretvorba(
        QString &text, std::optional<qint32> seed = {}, std::optional<qint32> a = {}, std::optional<qint32> b = {});

private:
    qint32 m_seed = 0;
    qint32 m_multiplier = 0;
    qint32 m_increment = 0;
};

// True when the text holds a control character (U+0000..U+001F, U+007F):
// no file name, option or cycle field carries one, and a NUL would cut the
// option string short on its way to the engine.
bool holdsControlCharacter(const QString &text);

// The numbers the settings store passes for its scrambled values.
inline constexpr qint32 kSettingsScrambleKey = 7;

} // namespace dalvex
