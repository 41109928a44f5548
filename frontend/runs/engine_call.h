// One engine transfer and its result display, the step every transferring
// run (send, receive, identity check) is made of:
//
//   run          the engine call with the window told that it runs; keeps
//                the engine's name and PC path of the file and its notes on
//                the run
//   showResult   the result on screen and in "LOG.txt", followed by those
//                notes, and "ZALOK.DAT" when the text names "ZAL.DAT"
#pragma once

#include "messages.h"
#include "option_string.h"
#include "run_host.h"
#include "run_values.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dalvex {

class EngineCall {
public:
    EngineCall(RunHost &host, Messages &messages, RunOptions &options, RunState &state);

    // One engine transfer with `engineOptions` (the direction is added): its
    // result code. Sets state.reportedName and reportedPath unless the engine
    // is missing. Empty when the window was closed or a signal asked to end
    // during the call: its result is shown and the program is to end.
    std::optional<int> run(const QString &engineOptions, Direction direction);
    // The result of one transfer on screen and in the log, and "ZALOK.DAT"
    // when the text names "ZAL.DAT".
    void showResult(int code, const QString &fileText, const QString &directory, bool marksError = true);
    // The file of a result line: the engine's name (else the requested
    // file's) -> the requested path, or for "(file)" the path the terminal's
    // name gave.
    QString resultFileText(const QString &requested) const;
    // The engine's notes on the last run, once, for the result display of
    // `code`.
    QStringList takeRunNotes(int code);
    // Port options with the command line's port applied ("COM3" -> "+p3").
    void applyPortOverride();

private:
    RunHost &m_host;
    Messages &m_messages;
    RunOptions &m_options;
    RunState &m_state;
    QStringList m_runNotes; // from the engine's report of the last run
    int m_runNotesCode = 0; // ... that ended with this code
};

} // namespace dalvex
