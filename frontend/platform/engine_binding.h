// The front end's binding of the transfer engine (libZumow32d.so).
//
// The engine is not linked: its four entries are bound by name through
// QLibrary at their first call, from the directory of the program first and
// then by the system search, so a program without its engine still starts
// and can say so. A missing library or entry makes every call answer
// kEngineMissing (the version answers the empty text, the report false).
//
//   CallExecZumo(options, buffer, owner)  one transfer; buffer receives the
//                                         reported 8.3 name
//   CallAbortZumo()                       abort request for a running transfer
//   CallGetZumoDllVersion()               "1.02", or "" without an engine
//   CallGetZumoRunReport(report)          the engine's report of its last run
#pragma once

#include <QString>

class QWidget;
struct ZumoRunReport;

namespace dalvex {

// The result display shows it as the program's own code kResultEngineMissing.
inline constexpr int kEngineMissing = -1;

int CallExecZumo(const QString &options, QString &buffer, QWidget *owner = nullptr);
int CallAbortZumo();
QString CallGetZumoDllVersion();
// Copies the engine's report of its last run into `report`; false when the
// engine lacks the entry (an older engine): then only the code is known.
bool CallGetZumoRunReport(ZumoRunReport &report);

// The name the engine reported in a result buffer that was handed over
// filled with blanks. The engine writes the name and a NUL only when it
// knows one; a buffer it left alone is no name, so it reads as empty.
QString reportedNameFromBuffer(const QString &buffer);

} // namespace dalvex
