// Lines the log adds below a failed transfer's result, from the engine's
// report of the run (GetZumoRunReport):
//   75  why the port would not open, in the words zumow uses (English)
//   56  the device that went away, and the cable or adapter to check
//   77  the name the terminal announced and the PC refused to write
//   any failure on the line: the refusals (NAK) each way and the waits that
//       ran out, so a bad cable (refusals) can be told from a silent
//       terminal (time-outs only)
// The report's texts come from the line or the system: only printable
// ASCII of them is shown.
#pragma once

#include <QString>
#include <QStringList>

struct ZumoRunReport;

namespace dalvex {

QStringList runReportNotes(const ZumoRunReport &report, int code, unsigned port, int language);

// The port number of an option string's "+p<n>" item, 0 when it has none.
unsigned portNumberOfOptions(const QString &options);

} // namespace dalvex
