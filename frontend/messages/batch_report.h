// The one line a batch run prints on stderr for every result display, so a
// cron mail or a systemd journal says how each transfer ended:
//
//   Dalvex: 2026.12.13 01:02:03 75 Er_COMOPEN ZAL.DAT -> /p/ZAL.DAT: Ne morem odpreti COM vrat! (75)
//
// the time, the code, its Er_ name ("-" for the program's own codes), the
// file as the display names it, and the meaning in the current language:
// the heading, followed by the reason line of the details when they have
// one (the time-outs and refusals, the copy results).
#pragma once

#include <QString>

namespace dalvex {

QString batchResultLine(const QString &stamp, int code, const QString &file, const QString &heading,
                        const QString &details);

} // namespace dalvex
