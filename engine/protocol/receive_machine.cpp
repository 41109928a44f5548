// receiveFile: a table of handlers indexed by the state the run waits in. The
// driver takes one event at a time; abort and expiry are handled here for
// every state, each byte goes to the handler of the current state, and the
// first result other than Er_NOERROR is the run's. The received file is on the disk before the last
// record is acknowledged, and takes its place when the terminal's closing
// EOT arrives, before the ACK that tells the terminal it was delivered.
#include "receive_machine.h"

#include "link_wait.h"
#include "received_checks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

namespace zumo::protocol {

namespace {

using S = ReceiveState;
using ReceiveStep = ResultCode (*)(ReceiveRun &, std::uint8_t);

// How long a wait sleeps when the timer counts as expired but is ignored.
constexpr std::chrono::milliseconds kIgnoredExpirySlice{5};

bool isOurIdByte(ReceiveRun &run, std::uint8_t byte) { return byte == run.ctx.settings.terminalId[run.consumed]; }

// -- enquiry -----------------------------------------------------------------

ResultCode onEnquiryDle(ReceiveRun &run, std::uint8_t byte)
{
    if (byte == DLE)
        run.state = S::EnquiryCode;
    return Er_NOERROR;
}

ResultCode onEnquiryCode(ReceiveRun &run, std::uint8_t byte)
{
    run.consumed = 0;
    run.state = byte == ENQ ? S::EnquiryId : S::EnquiryDle;
    return Er_NOERROR;
}

ResultCode onEnquiryId(ReceiveRun &run, std::uint8_t)
{
    // Any terminal ID is accepted here; our answer carries our own.
    if (++run.consumed == 2) {
        startHeaderPhaseLimit(run);
        acknowledge(run, ACK, S::HeaderDle);
    }
    return Er_NOERROR;
}

// -- blocks (header and data share the shape) ---------------------------------

ResultCode waitForDle(ReceiveRun &run, std::uint8_t byte, S codeState)
{
    if (byte == DLE)
        run.state = codeState;
    return Er_NOERROR;
}

ResultCode codeAfterDle(ReceiveRun &run, std::uint8_t byte, std::uint8_t opener, S text, S enquiry, S skip, S waiting)
{
    run.consumed = 0;
    if (byte == opener) {
        run.clearBuffer();
        run.state = text;
    } else if (byte == ENQ) {
        run.state = enquiry;
    } else if (byte == ACK || byte == NAK || byte == WAIT) {
        run.state = skip;
    } else {
        run.state = waiting;
    }
    return Er_NOERROR;
}

ResultCode collect(ReceiveRun &run, std::uint8_t byte, S afterDle)
{
    if (byte == DLE)
        run.state = afterDle;
    else
        run.store(byte);
    return Er_NOERROR;
}

ResultCode afterDleInText(ReceiveRun &run, std::uint8_t byte, S check, S enquiry, S text)
{
    run.store(byte);
    run.consumed = 0;
    run.state = byte == ETX ? check : byte == ENQ ? enquiry : text;
    return Er_NOERROR;
}

// DLE ENQ with our ID in the middle of a block phase: the terminal asks for a
// reply it did not get; refuse the block it is sending.
ResultCode enquiryId(ReceiveRun &run, std::uint8_t byte, S retry)
{
    if (!isOurIdByte(run, byte)) {
        run.state = retry;
        return Er_NOERROR;
    }
    if (++run.consumed < 2)
        return Er_NOERROR;
    return refuse(run, retry, S::ClosingDle);
}

ResultCode skipTwo(ReceiveRun &run, std::uint8_t, S then)
{
    if (++run.consumed == 2)
        run.state = then;
    return Er_NOERROR;
}

// -- header --------------------------------------------------------------------

ResultCode onHeaderDle(ReceiveRun &run, std::uint8_t byte)
{
    run.announcedRecords = 0;
    run.received = 0;
    return waitForDle(run, byte, S::HeaderCode);
}

ResultCode onHeaderCode(ReceiveRun &run, std::uint8_t byte)
{
    return codeAfterDle(run, byte, SOH, S::HeaderText, S::HeaderEnquiryId, S::HeaderOtherMessage, S::HeaderDle);
}

ResultCode onHeaderText(ReceiveRun &run, std::uint8_t byte) { return collect(run, byte, S::HeaderTextAfterDle); }

ResultCode onHeaderTextAfterDle(ReceiveRun &run, std::uint8_t byte)
{
    const S enquiry = run.repeatedHeader ? S::DataEnquiryId : S::HeaderEnquiryId;
    if (run.repeatedHeader && byte == ENQ)
        run.repeatedHeader = false;
    return afterDleInText(run, byte, S::HeaderCheckBytes, enquiry, S::HeaderText);
}

// A header arriving before the first record after ours was accepted: if it
// is the same header, our ACK was lost and the terminal sends it again, so
// acknowledge it again (counted like any repeat). Anything else is ignored
// as in the data phase.
ResultCode repeatedHeaderCheck(ReceiveRun &run)
{
    run.repeatedHeader = false;
    const bool same = run.blockLength == run.acceptedHeader.size() && !run.overflow &&
        std::equal(run.acceptedHeader.begin(), run.acceptedHeader.end(), run.block.begin());
    if (same)
        return acknowledgeRepeat(run, S::DataDle, S::ClosingDle);
    run.state = S::DataDle;
    return Er_NOERROR;
}

ResultCode onHeaderCheckBytes(ReceiveRun &run, std::uint8_t byte)
{
    run.store(byte);
    if (++run.consumed < 2)
        return Er_NOERROR;
    ++run.ctx.tally.blocksReceived;
    if (run.repeatedHeader)
        return repeatedHeaderCheck(run);
    return answerHeader(run, S::DataDle, S::HeaderDle, S::ClosingDle, S::ClosingDle);
}

ResultCode onHeaderEnquiryId(ReceiveRun &run, std::uint8_t byte) { return enquiryId(run, byte, S::HeaderDle); }
ResultCode onHeaderOtherMessage(ReceiveRun &run, std::uint8_t byte) { return skipTwo(run, byte, S::HeaderDle); }

// -- data ----------------------------------------------------------------------

ResultCode onDataDle(ReceiveRun &run, std::uint8_t byte) { return waitForDle(run, byte, S::DataCode); }

ResultCode onDataCode(ReceiveRun &run, std::uint8_t byte)
{
    if (byte == SOH && run.received == 0 && !run.acceptedHeader.empty()) {
        run.consumed = 0;
        run.clearBuffer();
        run.repeatedHeader = true;
        run.state = S::HeaderText;
        return Er_NOERROR;
    }
    return codeAfterDle(run, byte, STX, S::DataText, S::DataEnquiryId, S::DataOtherMessage, S::DataDle);
}

ResultCode onDataText(ReceiveRun &run, std::uint8_t byte) { return collect(run, byte, S::DataTextAfterDle); }
ResultCode onDataTextAfterDle(ReceiveRun &run, std::uint8_t byte)
{
    return afterDleInText(run, byte, S::DataCheckBytes, S::DataEnquiryId, S::DataText);
}

ResultCode onDataCheckBytes(ReceiveRun &run, std::uint8_t byte)
{
    run.store(byte);
    if (++run.consumed < 2)
        return Er_NOERROR;
    ++run.ctx.tally.blocksReceived;
    return answerDataBlock(run, S::DataDle, S::ClosingDle, S::ClosingDle);
}

ResultCode onDataEnquiryId(ReceiveRun &run, std::uint8_t byte) { return enquiryId(run, byte, S::DataDle); }
ResultCode onDataOtherMessage(ReceiveRun &run, std::uint8_t byte) { return skipTwo(run, byte, S::DataDle); }

// -- closing EOT -----------------------------------------------------------------

ResultCode onClosingDle(ReceiveRun &run, std::uint8_t byte) { return waitForDle(run, byte, S::ClosingCode); }

ResultCode onClosingCode(ReceiveRun &run, std::uint8_t byte)
{
    run.consumed = 0;
    run.enquiryAtEnd = byte == ENQ;
    switch (byte) {
    case EOT: run.state = S::ClosingEotId; break;
    case SOH:
    case STX:
    case ETX:
    case ENQ:
    case ACK:
    case NAK: run.state = S::ClosingOtherMessage; break;
    default: run.state = S::ClosingDle;
    }
    return Er_NOERROR;
}

// The terminal's EOT: a delivered file is put in place before the ACK that
// tells the terminal so; if that fails, the terminal gets EOT instead.
ResultCode onClosingEotId(ReceiveRun &run, std::uint8_t byte)
{
    if (!isOurIdByte(run, byte)) {
        run.state = S::ClosingDle;
        return Er_NOERROR;
    }
    if (++run.consumed < 2)
        return Er_NOERROR;
    if (run.output) {
        if (const ResultCode code = installDelivery(run); code != Er_NOERROR) {
            acknowledge(run, EOT, S::Done);
            return code;
        }
    }
    acknowledge(run, ACK, S::Done);
    return Er_NOERROR;
}

// Skips an unexpected message. An enquiry with our ID after the ACK that
// completed the records asks for that ACK again: it was lost on the line and
// the terminal will not close before it has it. Once the PC has sent EOT
// nothing is answered any more.
ResultCode onClosingOtherMessage(ReceiveRun &run, std::uint8_t byte)
{
    if (run.enquiryAtEnd && !isOurIdByte(run, byte))
        run.enquiryAtEnd = false;
    if (++run.consumed < 2)
        return Er_NOERROR;
    const bool askAgain = run.enquiryAtEnd && run.recordsComplete && !run.eotSent;
    run.enquiryAtEnd = false;
    if (askAgain)
        return acknowledgeRepeat(run, S::ClosingDle, S::ClosingDle);
    run.state = S::ClosingDle;
    return Er_NOERROR;
}

ResultCode onDone(ReceiveRun &, std::uint8_t) { return Er_NOERROR; }

// One handler per state, in the order of ReceiveState.
constexpr std::array<ReceiveStep, static_cast<std::size_t>(S::Count)> kReceiveSteps{
    onEnquiryDle,
    onEnquiryCode,
    onEnquiryId,
    onHeaderDle,
    onHeaderCode,
    onHeaderText,
    onHeaderTextAfterDle,
    onHeaderCheckBytes,
    onHeaderEnquiryId,
    onHeaderOtherMessage,
    onDataDle,
    onDataCode,
    onDataText,
    onDataTextAfterDle,
    onDataCheckBytes,
    onDataEnquiryId,
    onDataOtherMessage,
    onClosingDle,
    onClosingCode,
    onClosingEotId,
    onClosingOtherMessage,
    onDone,
};

bool waitsForEnquiry(S state) { return state == S::EnquiryDle || state == S::EnquiryCode || state == S::EnquiryId; }

// One event; returns the handler's result.
ResultCode step(ReceiveRun &run, const LinkEvent &event)
{
    auto &ctx = run.ctx;
    switch (event.kind) {
    case LinkEvent::Kind::Abort:
        ctx.link.discardOutputIfClearToSend();
        acknowledge(run, EOT, S::Done);
        return Er_ABORT;
    case LinkEvent::Kind::PortLost:
        // No EOT: nothing can be sent any more. The records are dropped.
        run.state = S::Done;
        return Er_PORTLOST;
    case LinkEvent::Kind::Expired:
        if (ctx.settings.timeoutSeconds == 0 && waitsForEnquiry(run.state)) {
            // No limit for the first contact: the flag may still be set from
            // before the run, so sleep on the link instead of spinning.
            ctx.link.waitReadable(kIgnoredExpirySlice);
            return Er_NOERROR;
        }
        ++ctx.tally.timeouts;
        acknowledge(run, EOT, S::Done);
        return Er_RCVTIMEOUT;
    case LinkEvent::Kind::Byte: break;
    }
    return kReceiveSteps[static_cast<std::size_t>(run.state)](run, event.byte);
}

} // namespace

ResultCode receiveFile(RunContext &ctx)
{
    ReceiveRun run(ctx);
    run.pcName = ctx.settings.name;
    run.pcExtension = ctx.settings.extension;
    ctx.timer.stop();
    pumpAndCheckAbort(ctx);

    run.state = S::EnquiryDle;
    run.refusals = 0;
    // Gathered records go to the file while the line is quiet, not per block.
    ctx.whileQuiet = [&run] {
        if (run.output)
            run.output->writeOut();
    };
    const struct QuietWorkDone {
        RunContext &ctx;
        ~QuietWorkDone() { ctx.whileQuiet = nullptr; }
    } quietWorkDone{ctx};
    ResultCode runResult = Er_NOERROR;
    if (ctx.settings.timeoutSeconds != 0)
        ctx.timer.restart(ctx.settings.timeoutSeconds * 100);

    while (run.state < S::Done) {
        const ResultCode result = step(run, nextEvent(ctx));
        if (runResult == Er_NOERROR)
            runResult = result;
        // A failure ends the exchange: the records received are dropped now.
        if (result != Er_NOERROR)
            run.output.reset();
    }

    // A good end installed the file at the terminal's EOT; anything still
    // held here was never delivered.
    if (runResult == Er_NOERROR && run.output)
        runResult = Er_PATH;
    run.output.reset();
    return runResult;
}

} // namespace zumo::protocol
