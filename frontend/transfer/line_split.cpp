// Placeholder until the splitters land.
#include "line_split.h"

namespace dalvex {
void LineSplitter::Rezanje_vrstice_podrobno(const QString &, QChar) {}
void LineSplitter::Rezanje_vrstice_enostavno(const QString &, QChar) {}
QString Scrambler::Pretvorba(QString &text, std::optional<qint32>, std::optional<qint32>, std::optional<qint32>) { return text; }
} // namespace dalvex
