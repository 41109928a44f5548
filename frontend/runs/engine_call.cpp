/*
 * Wraps each engine transfer. run marks the host's transfer as running around CallExecZumo, then
 * stores the engine's reported name and PC path in the shared RunState and keeps the report's
 * notes with the run's code. showResult may write ZALOK.DAT and then hands the result to Messages.
 * takeRunNotes gives those notes out once.
 */
#include "engine_call.h"

#include "engine_binding.h"
#include "list_rules.h"
#include "program_results.h"
#include "run_notes.h"
#include "text_file.h"
#include "zumow32d.h"

#include <QFileInfo>

#include <cstring>
#include <optional>
#include <utility>

namespace dalvex {

static_assert(kEngineMissing == kResultEngineMissing, "a missing engine is shown as the program's own result");

EngineCall::EngineCall(RunHost &host, Messages &messages, RunOptions &options, RunState &state)
    : m_host(host)
    , m_messages(messages)
    , m_options(options)
    , m_state(state)
{ }

std::optional<int> EngineCall::run(const QString &engineOptions, Direction direction)
{
    QString buffer(100, QLatin1Char(' '));
    // The engine's progress window belongs to the main window.
    const QString engineText = withDirection(engineOptions, direction);
    m_runNotes.clear();
    m_host.setTransferRunning(true);
    const int code = CallExecZumo(engineText, buffer, m_host.engineOwner());
    m_host.setTransferRunning(false);
    if (code != kEngineMissing)
        m_state.reportedName = reportedNameFromBuffer(buffer);
    ZumoRunReport report{};
    m_state.reportedPath.clear();
    if (code != kEngineMissing && CallGetZumoRunReport(report)) {
        // pc_file need not end in a NUL; strnlen stops at the array's end, so a full field is read
        // without running past it.
        const std::size_t length = strnlen(report.pc_file, sizeof report.pc_file);
        m_state.reportedPath = QString::fromLocal8Bit(report.pc_file, static_cast<qsizetype>(length));
        m_runNotes = runReportNotes(report, code, m_messages.language);
        m_runNotesCode = code;
    }
    // The window was closed or a signal asked to end during the transfer:
    // the engine has finished its abort, now the program ends.
    if (m_host.endRequested()) {
        // The caller gets no code back, only an empty optional telling it to end, so the result is
        // shown here.
        showResult(
            code, m_state.reportedName, direction == Direction::Receive ? m_state.workDirReceive : m_state.workDirSend);
        return std::nullopt;
    }
    return code;
}

void EngineCall::showResult(int code, const QString &fileText, const QString &directory, bool marksError)
{
    // ZALOK.DAT is written only when sendStatusOf yields a status. A failed write is only warned
    // about, and the result is still shown.
    if (const std::optional<QString> status = sendStatusOf(fileText, code)) {
        // Where the send run keeps its files; before any send, the program's.
        const QString dir = m_state.workDirSend.isEmpty() ? m_options.programDir : m_state.workDirSend;
        QString error;
        if (!writeTextLine(dir + QStringLiteral("ZALOK.DAT"), *status, error))
            qWarning("Dalvex: cannot write %sZALOK.DAT: %s", qPrintable(dir), qPrintable(error));
    }
    m_messages.PrikazRETgreske(code, fileText, directory, marksError);
}

QString EngineCall::resultFileText(const QString &requested) const
{
    const QString name = m_state.reportedName.isEmpty() ? QFileInfo(requested).fileName() : m_state.reportedName;
    // Only a requested path ending in "(file)" is replaced, and only when a PC path was reported;
    // "C:/in/(file)" with "A.DAT" and "C:/in/A.DAT" gives "A.DAT -> C:/in/A.DAT".
    const bool underTerminalsName = requested.endsWith(QLatin1String("(file)"));
    const QString where = underTerminalsName && !m_state.reportedPath.isEmpty() ? m_state.reportedPath : requested;
    return name + QStringLiteral(" -> ") + where;
}

QStringList EngineCall::takeRunNotes(int code)
{
    // Notes go only to the display of the code that produced them; exchange empties them, so they
    // are handed out once.
    if (code != m_runNotesCode)
        return {};
    return std::exchange(m_runNotes, {});
}

void EngineCall::applyPortOverride()
{
    m_options.portOptions = withPortOverride(m_options.portOptions, m_state.portOverride);
}

} // namespace dalvex
