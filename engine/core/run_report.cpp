/*
 * Keeps one process-wide report that each run fills as it goes: reportRunStarted clears it and
 * starts the clock, reportSettings and reportPort add what the run learned, and reportRunEnded
 * stamps the result and wall time. The protocol's counters are reached through a pointer to its
 * live tally until reportTallyDone copies them in. currentReport merges the stored fields with the
 * live tally and, during a run, the elapsed time.
 */
#include "run_report.h"

#include "settings.h"

namespace zumo::core {

namespace {

using Clock = std::chrono::steady_clock;

struct ReportState {
    RunReport report;
    // Points at the protocol's own tally, so it has to be cleared through reportTallyDone or
    // reportRunEnded before that tally goes away.
    const RunTally *live = nullptr;
    Clock::time_point started{};
    bool running = false;
};

ReportState &state()
{
    static ReportState s;
    return s;
}

double secondsSince(Clock::time_point started) { return std::chrono::duration<double>(Clock::now() - started).count(); }

} // namespace

void reportRunStarted()
{
    ReportState &s = state();
    s.report = RunReport{};
    s.live = nullptr;
    s.started = Clock::now();
    s.running = true;
}

void reportSettings(const TransferSettings &settings)
{
    RunReport &r = state().report;
    r.direction = settings.receive ? RunDirection::Receives : RunDirection::Sends;
    r.pcFile = settings.path();
    r.portNumber = settings.portNumber;
}

void reportPort(const std::string &device, int err)
{
    RunReport &r = state().report;
    r.portDevice = device;
    r.portErrno = err;
}

void reportReason(const std::string &reason)
{
    RunReport &r = state().report;
    if (!r.reason.empty())
        return;
    r.reason = reason;
    // It may quote what the terminal sent: no control byte reaches a screen.
    for (char &c : r.reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
}

void reportTallyLive(const RunTally &tally) { state().live = &tally; }

void reportTallyDone()
{
    ReportState &s = state();
    if (s.live != nullptr)
        s.report.tally = *s.live;
    s.live = nullptr;
}

void reportRunEnded(std::int32_t result)
{
    ReportState &s = state();
    // Copying the tally first keeps the final counts even when the protocol never called
    // reportTallyDone.
    reportTallyDone();
    s.report.result = result;
    s.report.seconds = secondsSince(s.started);
    s.running = false;
}

RunReport currentReport()
{
    const ReportState &s = state();
    RunReport r = s.report;
    if (s.live != nullptr)
        r.tally = *s.live;
    // A running report gets a fresh elapsed time, while an ended one keeps the time stamped at its
    // end.
    if (s.running)
        r.seconds = secondsSince(s.started);
    return r;
}

} // namespace zumo::core
