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

QString batchResultLine(
    const QString &stamp, int code, const QString &file, const QString &heading, const QString &details);

// The line a batch run prints on stderr for a numbered message (a missing
// list, a wrong list type, a cycle fault...), where a window would show a box:
//
//   Dalvex: 2026.12.13 01:02:03 message 15 NAPAKA 15: <the text on one line>
QString batchMessageLine(const QString &stamp, int number, const QString &title, const QString &text);

} // namespace dalvex
