// What every transfer run needs around the engine: the port override of the
// command line, one engine call, and pauses that keep the window live.
#include "engine_binding.h"
#include "form_main.h"
#include "run_notes.h"
#include "zumow32d.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace dalvex {

void FormMain::applyPortOverride()
{
    // "COM3" becomes "+p3" in place of the port item; the items before it
    // (the infrared item) and after it (the speed) stay as they are.
    if (portOverride.isEmpty() || !portOptions.toUpper().contains(QLatin1String("+P")))
        return;
    const QString replaced = QStringLiteral("+p") + portOverride.mid(3);
    const qsizetype at = portOptions.indexOf(QLatin1String("+p"), 0, Qt::CaseInsensitive);
    const qsizetype blank = portOptions.indexOf(QLatin1Char(' '), at);
    const QString rest = blank < 0 ? QString() : portOptions.mid(blank);
    portOptions = portOptions.left(at) + replaced + rest;
}

int FormMain::runEngine(const QString &options, int direction)
{
    const QString withDirection = options + (direction == 2 ? QStringLiteral(" +R") : QStringLiteral(" -R"));
    QString buffer(100, QLatin1Char(' '));
    m_runNotes.clear();
    // The engine's progress window belongs to the main window.
    m_transferRunning = true;
    const int code = CallExecZumo(withDirection, buffer, this);
    m_transferRunning = false;
    if (code != kEngineMissing)
        reportedName = reportedNameFromBuffer(buffer);
    ZumoRunReport report{};
    if (code != 0 && code != kEngineMissing && CallGetZumoRunReport(report)) {
        m_runNotes = runReportNotes(report, code, portNumberOfOptions(withDirection), language);
        m_runNotesCode = code;
    }
    // The window was closed or a signal asked to end during the transfer:
    // the engine has finished its abort, now the program ends.
    if (m_endRequested) {
        m_messages.PrikazRETgreske(code, reportedName, direction == 2 ? workDirReceive : workDirSend);
        Form_Unload();
    }
    return code;
}

QStringList FormMain::takeRunNotes(int code)
{
    if (code != m_runNotesCode)
        return {};
    return std::exchange(m_runNotes, {});
}

void FormMain::pauseWithEvents(int count, int eachMs)
{
    for (int i = 0; i < count; ++i) {
        QThread::msleep(static_cast<unsigned long>(eachMs));
        QCoreApplication::processEvents();
    }
}

} // namespace dalvex
