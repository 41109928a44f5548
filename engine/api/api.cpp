// The engine's exported entries (three on Windows); nothing else leaves the library.
#include "zumow32d.h"

#include "abort_code.h"
#include "result.h"
#include "run.h"
#include "run_report.h"

#include "zumo/version.h"

#include <atomic>
#include <cstring>
#include <exception>

using namespace zumo::api;
using namespace zumo::core;

namespace {

// True while an ExecZumo call runs; the compare-exchange admits one run at a time.
std::atomic<bool> g_busy{false};

std::int32_t busyAnswer() { return runReceives().load() ? Er_RECEIVING : Er_SENDING; }

} // namespace

extern "C" ZUMO_API int32_t ZUMO_CALL ExecZumo(void *owner, const char *options, char *result)
{
    bool expected = false;
    // A call made during a run gets Er_RECEIVING or Er_SENDING at once and leaves the flag set.
    if (!g_busy.compare_exchange_strong(expected, true))
        return busyAnswer();
    std::int32_t code = Er_GENERAL;
    try {
        code = runTransfer(owner, options, result);
    } catch (...) {
        code = Er_GENERAL;
    }
    // The result is recorded before g_busy clears, so it is in the report by the time a new run
    // can start.
    reportRunEnded(code);
    g_busy.store(false);
    return code;
}

extern "C" ZUMO_API int32_t ZUMO_CALL AbortZumo(void)
{
    abortCode().store(Er_ABORT);
    // The code is stored even when idle; the return says whether a run is going, and in which
    // direction.
    return g_busy.load() ? busyAnswer() : Er_NOERROR;
}

#if !defined(_WIN32)
namespace {

// Copies at most N-1 bytes and always terminates the string: a 40-byte name put into char[32]
// keeps 31 bytes plus the zero.
template <std::size_t N>
void copyText(char (&to)[N], const std::string &from)
{
    const std::size_t n = from.size() < N - 1 ? from.size() : N - 1;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

} // namespace

extern "C" ZUMO_API int32_t GetZumoRunReport(ZumoRunReport *report, uint32_t size)
{
    // -1 only for a null pointer; every other call returns 0.
    if (report == nullptr)
        return -1;
    const RunReport r = currentReport();
    // out is zero-filled first, so padding and any field not set below are zero.
    ZumoRunReport out{};
    out.result = r.result;
    out.direction = static_cast<int32_t>(r.direction);
    copyText(out.pc_file, r.pcFile);
    copyText(out.terminal_name, r.tally.terminalName);
    out.records = r.tally.records;
    out.blocks_sent = r.tally.blocksSent;
    out.blocks_received = r.tally.blocksReceived;
    out.refusals_sent = r.tally.refusalsSent;
    out.refusals_received = r.tally.refusalsReceived;
    out.timeouts = r.tally.timeouts;
    out.enquiries = r.tally.enquiries;
    out.bytes_sent = r.tally.bytesSent;
    out.bytes_received = r.tally.bytesReceived;
    out.seconds = r.seconds;
    copyText(out.port_device, r.portDevice);
    out.port_errno = r.portErrno;
    out.port_number = static_cast<int32_t>(r.portNumber);
    out.lines_cut = r.tally.linesCut;
    copyText(out.reason, r.reason);
    // Only min(size, sizeof out) bytes are copied, so a caller passing a smaller size gets just
    // the leading fields and nothing past its size is written.
    std::memcpy(report, &out, size < sizeof out ? size : sizeof out);
    return 0;
}
#endif

extern "C" ZUMO_API char *ZUMO_CALL GetZumoDllVersion(char *buffer)
{
    // Copies sizeof ZUMO_ENGINE_VERSION bytes with no length check, so the caller's buffer must be
    // at least that large.
    if (buffer != nullptr)
        std::memcpy(buffer, ZUMO_ENGINE_VERSION, sizeof ZUMO_ENGINE_VERSION);
    return buffer;
}
