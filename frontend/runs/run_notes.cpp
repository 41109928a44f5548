#include "run_notes.h"

#include "operator_texts.h"

#include "zumow32d.h"

#include "zumo/port_failure.h"

#include <QRegularExpression>

#include <cstring>

namespace dalvex {
namespace {

constexpr int kPortNotOpened = 75;
constexpr int kPortLost = 56;
constexpr int kWrongFile = 77;
constexpr int kReceiving = 2;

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

} // namespace

QStringList runReportNotes(const ZumoRunReport &report, int code, unsigned port, int language)
{
    QStringList notes;
    if (code == 0)
        return notes;
    if (code == kPortNotOpened) {
        const std::string device(report.port_device, strnlen(report.port_device, sizeof report.port_device));
        const QString why = QString::fromLocal8Bit(zumo::describePortFailure(port, device, report.port_errno));
        for (const QString &line : why.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            notes << line;
        return notes;
    }
    if (code == kPortLost) {
        const std::string device(report.port_device, strnlen(report.port_device, sizeof report.port_device));
        notes << QString::fromLocal8Bit(zumo::describeLostPort(device));
    }
    if (code == kWrongFile && report.direction == kReceiving && report.terminal_name[0] != '\0') {
        const QString name = fieldText(report.terminal_name);
        notes << operatorText(Text::RefusedTerminalName, language) + name;
    }
    // Only a run that got onto the line has refusals or time-outs to tell.
    if (report.bytes_sent != 0 || report.bytes_received != 0 || report.timeouts != 0) {
        const QString counts = operatorText(Text::RefusalsAndTimeouts, language);
        notes << counts.arg(report.refusals_sent).arg(report.refusals_received).arg(report.timeouts);
    }
    return notes;
}

unsigned portNumberOfOptions(const QString &options)
{
    static const QRegularExpression item(QStringLiteral("(?:^|\\s)\\+[pP](\\d{1,5})(?=\\s|$)"));
    const QRegularExpressionMatch match = item.match(options);
    return match.hasMatch() ? match.captured(1).toUInt() : 0;
}

} // namespace dalvex
