#include "run_notes.h"

#include "operator_texts.h"

#include "zumow32d.h"

#include <zumo/port_failure.h>
#include <zumo/result_codes.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace dalvex {
namespace {

constexpr std::int32_t kPcReceives = 2; // the report's direction of a receive

// A fixed field of the report: up to its NUL or its end, printable ASCII.
template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    QString text;
    for (std::size_t i = 0; i < N && field[i] != '\0'; ++i) {
        const char c = field[i];
        text += (c >= ' ' && c <= '~') ? QLatin1Char(c) : QLatin1Char('?');
    }
    return text;
}

Text portReason(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return Text::PortMissing;
    case EACCES:
    case EPERM: return Text::PortNoPermission;
    case EBUSY:
    case EAGAIN: return Text::PortInUse;
    default: return Text::PortOtherFailure;
    }
}

} // namespace

QString portFailureNote(unsigned port, const QString &device, int err, int language)
{
    const Text reason = port == 0 || device.isEmpty() ? Text::PortZero : portReason(err);
    return operatorText(Text::PortNotOpened, language)
        .arg(QString::number(port), device.isEmpty() ? QStringLiteral("-") : device, operatorText(reason, language));
}

QStringList runReportNotes(const ZumoRunReport &report, int code, int language)
{
    QStringList notes;
    // Cut lines are told also after a clean run: nothing is cut silently.
    if (report.lines_cut != 0)
        notes << operatorText(Text::LinesCut, language).arg(report.lines_cut);
    if (code == zumo::Er_NOERROR)
        return notes;
    if (code == zumo::Er_COMOPEN) {
        // The number the options named, as the engine read it.
        const unsigned port = report.port_number > 0 ? static_cast<unsigned>(report.port_number) : 0;
        notes << portFailureNote(port, fieldText(report.port_device), report.port_errno, language);
        return notes;
    }
    if (code == zumo::Er_PORTLOST) {
        const std::string device(report.port_device, strnlen(report.port_device, sizeof report.port_device));
        notes << QString::fromLocal8Bit(zumo::describeLostPort(device));
    }
    if (code == zumo::Er_WRONGFILE && report.direction == kPcReceives && report.terminal_name[0] != '\0') {
        const QString name = fieldText(report.terminal_name);
        notes << operatorText(Text::RefusedTerminalName, language) + name;
    } else if (report.reason[0] != '\0') {
        // The engine's words for what was wrong (an option word and its
        // range, a missing path, a .FLD fault): for whoever fixes it.
        notes << operatorText(Text::EngineReason, language) + fieldText(report.reason);
    }
    // Only a run that had refusals or waits that ran out has them to tell.
    if (report.refusals_sent != 0 || report.refusals_received != 0 || report.timeouts != 0) {
        const QString counts = operatorText(Text::RefusalsAndTimeouts, language);
        notes << counts.arg(report.refusals_sent).arg(report.refusals_received).arg(report.timeouts);
    }
    return notes;
}

} // namespace dalvex
