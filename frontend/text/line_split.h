// Line splitting of lists, cycle files, ".FLD" lines and paths, and the
// keyed scrambling of stored setting values.
//
//   LineSplitter::Rezanje_vrstice_podrobno("A;B;C", ';')
//       fields[0] = "3", fields[1..3] = A B C, fieldCount = 3
//   LineSplitter::Rezanje_vrstice_podrobno("ABC", ';')
//       fields[1] = "nIgA", fieldCount = 1
//   LineSplitter::Rezanje_vrstice_enostavno("ZAL.DAT", '.')
//       namePart = "ZAL", extensionPart = "DAT"; no separator: both "nIgA"
//   holdsControlCharacter("A.TXT\0;+F5"), ("A\tB")  true; ("A.TXT;+F5")  false
//   Scrambler::Pretvorba(text, seed, a, b) twice with the same numbers gives
//       the text back; characters outside its 64-symbol alphabet stay put.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace dalvex {

inline const QString kNoSeparator = QStringLiteral("nIgA");

class LineSplitter {
public:
    void Rezanje_vrstice_podrobno(const QString &line, QChar separator);
    void Rezanje_vrstice_enostavno(const QString &text, QChar separator);

    // [0] the count as text, [1..99] the fields; a line with more than 98
    // separators keeps its first 99 fields and sets `truncated`.
    std::array<QString, 100> fields;
    int fieldCount = 0;
    bool truncated = false; // the last detailed split dropped fields beyond 99
    QString namePart;
    QString extensionPart;
};

class Scrambler {
public:
    QString Pretvorba(QString &text, std::optional<qint32> seed = {}, std::optional<qint32> a = {},
                      std::optional<qint32> b = {});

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
