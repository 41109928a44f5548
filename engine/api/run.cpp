/*
 * Runs one transfer from the option string to the end of the protocol: parse and check the
 * options, open the port and any infrared adapter, create the progress view, run the receive or
 * send machine through a RunContext, then wait for the port to drain. Each failing step returns
 * its code at once, first recording a reason in the run report where one is built. The abort code
 * and the receive flag are process-wide atomics that each run resets at its start.
 */
#include "run.h"

#include "abort_code.h"
#include "fault_reason.h"
#include "options.h"
#include "progress_window.h"
#include "receive_machine.h"
#include "result.h"
#include "run_context.h"
#include "run_port.h"
#include "run_report.h"
#include "send_machine.h"
#include "settings.h"
#include "trace.h"
#include "transfer_timer.h"

#include "zumo/file_io.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zumo::api {

// The run joins the core's parts; it names them unqualified.
using namespace zumo::core;

namespace {

constexpr std::chrono::milliseconds kAfterProtocol{100};

// Lets the last bytes leave the port before it is closed: a few character
// times at the run's speed, pumping the caller's events meanwhile.
void drainWait(core::TransferTimer &timer, core::ProgressView &view, std::uint32_t baud)
{
    // At 9600 baud perTick is 96 and 20/96 is 0, giving 1 tick; at 1200 baud perTick is 12, giving
    // 2; at 900 baud, 3; below 100 baud perTick is 0, giving 1.
    const std::uint32_t perTick = baud / 100;
    const unsigned ticks = (perTick == 0 ? 0 : 20 / perTick) + 1;
    timer.restart(ticks);
    while (!timer.expired()) {
        view.pump();
        // Sleeps in short slices so that pump runs between them.
        std::this_thread::sleep_for(timer.remaining(std::chrono::milliseconds{5}));
    }
    timer.stop();
}

} // namespace

std::atomic<std::uint8_t> &abortCode()
{
    // A function-local static, created on first use and shared by every caller of abortCode.
    static std::atomic<std::uint8_t> code{0};
    return code;
}

std::atomic<bool> &runReceives()
{
    static std::atomic<bool> receives{false};
    return receives;
}

std::int32_t runTransfer(void *owner, const char *options, char *result)
{
    // Tracing is decided again on each run: ZUMO_TRACE set to anything, even an empty value, turns
    // it on.
    traceEnable(std::getenv("ZUMO_TRACE") != nullptr);

    // Clearing the code here drops an abort that was asked for between runs.
    abortCode().store(0);
    reportRunStarted();
    TransferSettings settings;
    // Cleared before parsing, so a busy caller is told "sending" until the options say otherwise.
    runReceives().store(false);

    // A null option string parses as an empty one.
    const std::string_view text = options == nullptr ? std::string_view{} : std::string_view{options};
    int code = parseOptionString(text, settings);
    // Set even when parsing failed, from whatever settings.receive holds at that point.
    runReceives().store(settings.receive);
    if (code != 0)
        reportReason(optionFaultReason(text));
    if (code == 0)
        reportSettings(settings);
    // Only sends are checked before the port opens; receives go straight on.
    if (code == 0 && !settings.receive) {
        code = checkBeforeSending(settings);
        if (code != 0)
            reportReason(sendCheckReason(settings, code));
    }
    trace("options: %d (%s)", code, resultName(code));
    if (code != 0)
        return code;

    port::RunPort port;
    code = port::openRunPort(settings, port);
    // The device and open error are reported whether or not the open succeeded.
    reportPort(port.device, port.openError);
    trace("port %u (%s) at %u: %d (error %d)", settings.portNumber, port.device.c_str(), settings.baudRate, code,
        port.openError);
    if (code != 0)
        reportReason(port::describeOpenFailure(settings, port));
    if (code != 0)
        return code;

    if (!settings.infraredLibrary.empty()) {
        code = port::initRunInfrared(settings.infraredLibrary, port);
        trace("infrared adapter %s: %d", settings.infraredLibrary.c_str(), code);
        if (code != 0)
            return code;
    }

    // createProgressView may set code when it fails; a null view with code still 0 becomes
    // Er_GENERAL.
    std::unique_ptr<core::ProgressView> view = progress::createProgressView(settings, abortCode(), owner, code);
    if (!view)
        return code != 0 ? code : Er_GENERAL;

    core::TransferTimer timer;
    timer.start();

    // One pump before the protocol lets an abort made as the view appears end the run with the
    // abort code before the protocol starts.
    view->pump();
    if (abortCode().load() != 0) {
        code = abortCode().load();
    } else {
        // ctx holds references to locals declared above it, and all of them outlive it.
        protocol::RunContext ctx{settings, *port.link, timer, *view, abortCode(), result, zumo::freeSpaceOf};
        reportTallyLive(ctx.tally);
        // The tally dies with ctx: the report keeps its copy on every path.
        const struct TallyDone {
            // Declared after ctx, so this destructor runs before ctx's on return or exception, and
            // reportTallyDone is called while ctx.tally still exists.
            ~TallyDone() { reportTallyDone(); }
        } tallyDone;
        code = settings.receive ? protocol::receiveFile(ctx) : protocol::sendFile(ctx);
        reportSettings(settings); // a received file takes the name the terminal gave
        if (code != 0)
            reportReason(protocolReason(settings, code, ctx.tally.terminalName));
        std::this_thread::sleep_for(kAfterProtocol);
    }
    trace("protocol: %d (%s)", code, resultName(code));

    // The drain follows both branches, an early abort included, so the last bytes leave before
    // port goes out of scope.
    drainWait(timer, *view, settings.baudRate);
    return code;
}

} // namespace zumo::api
