// upload: a table of handlers indexed by the state `us`. The driver takes one
// event at a time; abort and expiry are handled here for every state, each
// byte goes to the handler of the current state, and the first non-zero
// result is the run's. The received file is on the disk before the last
// record is acknowledged, and takes its place when the terminal's closing
// EOT arrives, before the ACK that tells the terminal it was delivered.
#include "receive_machine.h"

#include "link_wait.h"
#include "received_checks.h"
#include "result.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

namespace zumo::protocol {

namespace {

using S = UploadState;
using UploadStep = int (*)(UploadRun &, std::uint8_t);

// How long a wait sleeps when the timer counts as expired but is ignored.
constexpr std::chrono::milliseconds kIgnoredExpirySlice{5};

bool isOurIdByte(UploadRun &run, std::uint8_t byte)
{
    return byte == run.ctx.settings.terminalId[run.pos];
}

// -- enquiry -----------------------------------------------------------------

int s11(UploadRun &run, std::uint8_t byte)
{
    if (byte == DLE)
        run.us = S::S12;
    return 0;
}

int s12(UploadRun &run, std::uint8_t byte)
{
    run.pos = 0;
    run.us = byte == ENQ ? S::S13 : S::S11;
    return 0;
}

int s13(UploadRun &run, std::uint8_t)
{
    // Any terminal ID is accepted here; our answer carries our own.
    if (++run.pos == 2) {
        startHeaderPhaseLimit(run);
        acknowledge(run, ACK, S::S211);
    }
    return 0;
}

// -- blocks (header and data share the shape) ---------------------------------

int waitForDle(UploadRun &run, std::uint8_t byte, S codeState)
{
    if (byte == DLE)
        run.us = codeState;
    return 0;
}

int codeAfterDle(UploadRun &run, std::uint8_t byte, std::uint8_t opener, S text, S enquiry, S skip,
                 S waiting)
{
    run.pos = 0;
    if (byte == opener) {
        run.clearBuffer();
        run.us = text;
    } else if (byte == ENQ) {
        run.us = enquiry;
    } else if (byte == ACK || byte == NAK || byte == WAIT) {
        run.us = skip;
    } else {
        run.us = waiting;
    }
    return 0;
}

int collect(UploadRun &run, std::uint8_t byte, S afterDle)
{
    if (byte == DLE)
        run.us = afterDle;
    else
        run.store(byte);
    return 0;
}

int afterDleInText(UploadRun &run, std::uint8_t byte, S check, S enquiry, S text)
{
    run.store(byte);
    run.pos = 0;
    run.us = byte == ETX ? check : byte == ENQ ? enquiry : text;
    return 0;
}

// DLE ENQ with our ID in the middle of a block phase: the terminal asks for a
// reply it did not get; refuse the block it is sending.
int enquiryId(UploadRun &run, std::uint8_t byte, S retry)
{
    if (!isOurIdByte(run, byte)) {
        run.us = retry;
        return 0;
    }
    if (++run.pos < 2)
        return 0;
    return refuse(run, retry, S::S311);
}

int skipTwo(UploadRun &run, std::uint8_t, S then)
{
    if (++run.pos == 2)
        run.us = then;
    return 0;
}

// -- header --------------------------------------------------------------------

int s211(UploadRun &run, std::uint8_t byte)
{
    run.rcv_serial_no = 0;
    run.received = 0;
    return waitForDle(run, byte, S::S212);
}

int s212(UploadRun &run, std::uint8_t byte)
{
    return codeAfterDle(run, byte, SOH, S::S221, S::S241, S::S242, S::S211);
}

int s221(UploadRun &run, std::uint8_t byte) { return collect(run, byte, S::S222); }

int s222(UploadRun &run, std::uint8_t byte)
{
    const S enquiry = run.repeatedHeader ? S::S281 : S::S241;
    if (run.repeatedHeader && byte == ENQ)
        run.repeatedHeader = false;
    return afterDleInText(run, byte, S::S23, enquiry, S::S221);
}

// A header arriving before the first record after ours was accepted: if it
// is the same header, our ACK was lost and the terminal sends it again, so
// acknowledge it again (counted like any repeat). Anything else is ignored
// as in the data phase.
int repeatedHeaderCheck(UploadRun &run)
{
    run.repeatedHeader = false;
    const bool same = run.rcv_length == run.acceptedHeader.size() && !run.overflow &&
                      std::equal(run.acceptedHeader.begin(), run.acceptedHeader.end(), run.rcv_text.begin());
    if (same)
        return acknowledgeRepeat(run, S::S251, S::S311);
    run.us = S::S251;
    return 0;
}

int s23(UploadRun &run, std::uint8_t byte)
{
    run.store(byte);
    if (++run.pos < 2)
        return 0;
    ++run.ctx.tally.blocksReceived;
    if (run.repeatedHeader)
        return repeatedHeaderCheck(run);
    return pkt_hdr_chk(run, S::S251, S::S211, S::S311, S::S311);
}

int s241(UploadRun &run, std::uint8_t byte) { return enquiryId(run, byte, S::S211); }
int s242(UploadRun &run, std::uint8_t byte) { return skipTwo(run, byte, S::S211); }

// -- data ----------------------------------------------------------------------

int s251(UploadRun &run, std::uint8_t byte) { return waitForDle(run, byte, S::S252); }

int s252(UploadRun &run, std::uint8_t byte)
{
    if (byte == SOH && run.received == 0 && !run.acceptedHeader.empty()) {
        run.pos = 0;
        run.clearBuffer();
        run.repeatedHeader = true;
        run.us = S::S221;
        return 0;
    }
    return codeAfterDle(run, byte, STX, S::S261, S::S281, S::S282, S::S251);
}

int s261(UploadRun &run, std::uint8_t byte) { return collect(run, byte, S::S262); }
int s262(UploadRun &run, std::uint8_t byte) { return afterDleInText(run, byte, S::S27, S::S281, S::S261); }

int s27(UploadRun &run, std::uint8_t byte)
{
    run.store(byte);
    if (++run.pos < 2)
        return 0;
    ++run.ctx.tally.blocksReceived;
    return pkt_dat_chk(run, S::S251, S::S311, S::S311);
}

int s281(UploadRun &run, std::uint8_t byte) { return enquiryId(run, byte, S::S251); }
int s282(UploadRun &run, std::uint8_t byte) { return skipTwo(run, byte, S::S251); }

// -- closing EOT -----------------------------------------------------------------

int s311(UploadRun &run, std::uint8_t byte) { return waitForDle(run, byte, S::S312); }

int s312(UploadRun &run, std::uint8_t byte)
{
    run.pos = 0;
    run.enquiryAtEnd = byte == ENQ;
    switch (byte) {
    case EOT:
        run.us = S::S313;
        break;
    case SOH: case STX: case ETX: case ENQ: case ACK: case NAK:
        run.us = S::S314;
        break;
    default:
        run.us = S::S311;
    }
    return 0;
}

// The terminal's EOT: a delivered file is put in place before the ACK that
// tells the terminal so; if that fails, the terminal gets EOT instead.
int s313(UploadRun &run, std::uint8_t byte)
{
    if (!isOurIdByte(run, byte)) {
        run.us = S::S311;
        return 0;
    }
    if (++run.pos < 2)
        return 0;
    if (run.output) {
        if (const int code = installDelivery(run); code != engine::Er_NOERROR) {
            acknowledge(run, EOT, S::UQUIT);
            return code;
        }
    }
    acknowledge(run, ACK, S::UQUIT);
    return 0;
}

// Skips an unexpected message. An enquiry with our ID after the ACK that
// completed the records asks for that ACK again: it was lost on the line and
// the terminal will not close before it has it. Once the PC has sent EOT
// nothing is answered any more.
int s314(UploadRun &run, std::uint8_t byte)
{
    if (run.enquiryAtEnd && !isOurIdByte(run, byte))
        run.enquiryAtEnd = false;
    if (++run.pos < 2)
        return 0;
    const bool askAgain = run.enquiryAtEnd && run.recordsComplete && !run.eotSent;
    run.enquiryAtEnd = false;
    if (askAgain)
        return acknowledgeRepeat(run, S::S311, S::S311);
    run.us = S::S311;
    return 0;
}

int uquit(UploadRun &, std::uint8_t) { return 0; }

constexpr std::array<UploadStep, static_cast<std::size_t>(S::Count)> kUploadSteps{
    s11,   // S11
    s12,   // S12
    s13,   // S13
    s211,  // S211
    s212,  // S212
    s221,  // S221
    s222,  // S222
    s23,   // S23
    s241,  // S241
    s242,  // S242
    s251,  // S251
    s252,  // S252
    s261,  // S261
    s262,  // S262
    s27,   // S27
    s281,  // S281
    s282,  // S282
    s311,  // S311
    s312,  // S312
    s313,  // S313
    s314,  // S314
    uquit, // UQUIT
};

bool waitsForEnquiry(S us) { return us == S::S11 || us == S::S12 || us == S::S13; }

// One event; returns the handler's result.
int step(UploadRun &run, const LinkEvent &event)
{
    auto &ctx = run.ctx;
    switch (event.kind) {
    case LinkEvent::Kind::Abort:
        ctx.link.discardOutputIfClearToSend();
        acknowledge(run, EOT, S::UQUIT);
        return engine::Er_ABORT;
    case LinkEvent::Kind::PortLost:
        // No EOT: nothing can be sent any more. The records are dropped.
        run.us = S::UQUIT;
        return engine::Er_PORTLOST;
    case LinkEvent::Kind::Expired:
        if (ctx.settings.timeoutSeconds == 0 && waitsForEnquiry(run.us)) {
            // No limit for the first contact: the flag may still be set from
            // before the run, so sleep on the link instead of spinning.
            ctx.link.waitReadable(kIgnoredExpirySlice);
            return 0;
        }
        ++ctx.tally.timeouts;
        acknowledge(run, EOT, S::UQUIT);
        return engine::Er_RCVTIMEOUT;
    case LinkEvent::Kind::Byte:
        break;
    }
    return kUploadSteps[static_cast<std::size_t>(run.us)](run, event.byte);
}

} // namespace

int upload(RunContext &ctx)
{
    UploadRun run(ctx);
    run.pcName = ctx.settings.name;
    run.pcExtension = ctx.settings.extension;
    ctx.timer.stop();
    pumpAndCheckAbort(ctx);

    run.us = S::S11;
    run.c_nakt = 0;
    // Gathered records go to the file while the line is quiet, not per block.
    ctx.whileQuiet = [&run] {
        if (run.output)
            run.output->writeOut();
    };
    const struct QuietWorkDone {
        RunContext &ctx;
        ~QuietWorkDone() { ctx.whileQuiet = nullptr; }
    } quietWorkDone{ctx};
    int er = engine::Er_NOERROR;
    if (ctx.settings.timeoutSeconds != 0)
        ctx.timer.restart(ctx.settings.timeoutSeconds * 100);

    while (run.us < S::UQUIT) {
        const int result = step(run, nextEvent(ctx));
        if (er == engine::Er_NOERROR && result > 0)
            er = result;
        // A failure ends the exchange: the records received are dropped now.
        if (result != engine::Er_NOERROR)
            run.output.reset();
    }

    // A good end installed the file at the terminal's EOT; anything still
    // held here was never delivered.
    if (er == engine::Er_NOERROR && run.output)
        er = engine::Er_PATH;
    run.output.reset();
    return er;
}

} // namespace zumo::protocol
