// Lines the log adds below a transfer's result, from the engine's
// report of the run (GetZumoRunReport):
//   any run that sent lines cut to the record length: how many (also after
//       a clean run, so no line is cut silently)
//   Er_COMOPEN    the port the options named, its device and why it would
//                 not open, in the operator's language
//   Er_PORTLOST   the device that went away, and the cable or adapter to check
//   Er_WRONGFILE  the name the terminal announced and the PC refused to write
//   other failures: the engine's reason (English), when it gave one
//   any failure with refusals or expired waits: the refusals (NAK) each way
//       and the waits that ran out, so a bad cable (refusals) can be told
//       from a silent terminal (time-outs only)
// The report's texts come from the line or the system: only printable
// ASCII of them is shown.
#pragma once

#include <QString>
#include <QStringList>

struct ZumoRunReport;

namespace dalvex {

QStringList runReportNotes(const ZumoRunReport &report, int code, int language);

// "Vrat 3 (/dev/ttyUSB0) ni mogoce odpreti: naprava ne obstaja": `err` is the
// errno of the failed open.
QString portFailureNote(unsigned port, const QString &device, int err, int language);

} // namespace dalvex
