// sendFile: a table of handlers indexed by the state. Action states run at
// once; a waiting state arms its wait on entry, then the driver takes one
// event at a time for it. Abort, the port lost, the reply timer's expiry and
// the phase's deadline are handled in the driver for every state; each byte
// goes to the handler of the current state. The first non-zero result is the
// run's.
#include "send_machine.h"

#include "block_text.h"
#include "link_wait.h"
#include "reply_scanner.h"
#include "result.h"

#include "zumo/case_lookup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace zumo::protocol {

using namespace zumo::core;

namespace {

// Action states act at once and choose the next state; waiting states take
// one event at a time. Their order matters: the call's states come before
// the header's, and everything before the closing EOT is told apart from it.
enum class SendState : std::uint8_t {
    CallTerminal,     // action: send ENQ to call the terminal
    AwaitCallDle,     // the DLE that opens the answer to the call
    AwaitCallCode,    // the answer's code after its DLE
    AwaitTerminalId,  // the two ID bytes of the terminal's ACK
    SkipCallAnswer,   // the two bytes that end an unwanted answer
    BuildHeader,      // action: build and frame the header block
    AwaitHeaderReply, // the reply to the header block just sent
    BuildRecord,      // action: build and frame the next data block
    AwaitRecordReply, // the reply to the data block just sent
    SendClosingEot,   // action: send EOT to close the transfer
    AwaitEotDle,      // the DLE that opens the answer to the EOT
    AwaitEotCode,     // the answer's code after its DLE
    AwaitFinalAckId,  // the two ID bytes of the terminal's final ACK
    SkipEotAnswer,    // the two bytes that end an unwanted answer
    SendEotAndEnd,    // action: send EOT without waiting for an answer
    Ended,
    Count,
};

constexpr unsigned kReplyTicks = 50;  // 0.5 s for each reply byte
constexpr unsigned kWaitTicks = 6000; // 60 s after a wait reply
constexpr int kNakLimit = 10;
constexpr int kLinkedRetryLimit = 60;

using Clock = core::TransferTimer::Clock;

bool callingTerminal(SendState s) { return s < SendState::BuildHeader; }
bool beforeClosingEot(SendState s) { return s < SendState::SendClosingEot; }
bool sendsBlock(SendState s) { return s == SendState::AwaitHeaderReply || s == SendState::AwaitRecordReply; }

// Every phase (calling the terminal, one block, the closing EOT) ends by a
// deadline fixed when it starts: the time its retries allow, plus a tenth
// (at least a second) so the retries themselves always run out first. Each
// state restarts the reply timer, so without it a line that keeps sending
// bytes that move the states along (DLE and a letter, a flood) would keep a
// phase alive for ever.
std::chrono::milliseconds phaseAllowance(int retries)
{
    const std::chrono::milliseconds allowed = retries * kReplyTicks * core::TransferTimer::kTick;
    return allowed + std::max(allowed / 10, std::chrono::milliseconds{1000});
}

struct SendRun {
    SendRun(RunContext &c, std::FILE *f)
        : ctx(c)
        , file(c, f)
    { }

    RunContext &ctx;
    SendFile file;
    SendState state = SendState::CallTerminal;
    int retryCount = 0;
    int retryLimit = 0;
    int nakCount = 0;
    bool terminalBusy = false; // it answered WAIT: the next time-out ends the run
    bool enquired = false;     // an ENQ went out since the block was last sent
    bool closing = false;      // the EOT phase has begun
    Clock::time_point phaseEnd = Clock::time_point::max();
    // The ID comes from one unchecked ACK; until a reply carries it, two
    // whole replies to the header in a row with the same other ID show that
    // the line damaged it (one such reply may itself be the damaged one).
    bool idConfirmed = false;
    int idRetakes = 0;
    std::optional<TerminalId> foreignId;
    std::array<std::uint8_t, 4> recent{}; // the last reply bytes, newest last
    std::size_t pos = 0;                  // bytes of the awaited ID or skipped answer so far
    TerminalId answeredId{};              // the ID in the call's ACK
    BlockBuffer text{};
    std::array<std::uint8_t, 2 * kBlockBufferSize> wire{};
    std::size_t wireLength = 0;
    ReplyScanner scanner;

    TerminalId id() const { return ctx.settings.terminalId; }
};

void sendEot(SendRun &r) { sendControl(r.ctx, EOT, r.id()); }
void sendEnq(SendRun &r) { sendControl(r.ctx, ENQ, r.id()); }

void startPhase(SendRun &r, int retries) { r.phaseEnd = r.ctx.timer.now() + phaseAllowance(retries); }

// The phase's deadline has passed: end as the last time-out does.
bool phaseOver(SendRun &r) { return r.ctx.timer.now() >= r.phaseEnd; }

// -- events every waiting state shares -------------------------------------------

int onAbort(SendRun &r)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    sendEot(r);
    r.state = SendState::Ended;
    return Er_ABORT;
}

// The port went away: nothing can be sent any more, not even the EOT.
int onPortLost(SendRun &r)
{
    r.ctx.timer.stop();
    r.terminalBusy = false;
    r.state = SendState::Ended;
    return Er_PORTLOST;
}

int onPhaseOver(SendRun &r)
{
    r.ctx.timer.stop();
    r.terminalBusy = false;
    if (beforeClosingEot(r.state))
        sendEot(r);
    r.state = SendState::Ended;
    return Er_SNDTIMEOUT;
}

// The reply timer expired: ask again with ENQ (the terminal repeats its last
// reply), send the closing EOT again, or give up once the retries are spent
// or a busy terminal stayed busy.
int onReplyTimeOut(SendRun &r)
{
    ++r.ctx.tally.timeouts;
    r.ctx.timer.stop();
    const SendState was = r.state;
    if (r.terminalBusy) {
        r.terminalBusy = false;
        sendEot(r);
        r.state = SendState::Ended;
        return Er_SNDTIMEOUT;
    }
    // Time-out 0: the terminal is called until it answers or the user aborts.
    const bool callsWithoutLimit = callingTerminal(r.state) && r.ctx.settings.timeoutSeconds == 0;
    if (!callsWithoutLimit && ++r.retryCount >= r.retryLimit) {
        if (beforeClosingEot(r.state))
            sendEot(r);
        r.state = SendState::Ended;
        return Er_SNDTIMEOUT;
    }
    if (!beforeClosingEot(r.state)) {
        r.state = SendState::SendClosingEot;
        return 0;
    }
    sendEnq(r);
    r.enquired = true;
    // The repeated answer to the call is read from its DLE on, so its code
    // is never taken for an ID byte.
    if (callingTerminal(r.state))
        r.state = SendState::AwaitCallDle;
    if (r.state == was)
        r.ctx.timer.restart(kReplyTicks);
    return 0;
}

// -- calling the terminal ------------------------------------------------------------

bool isBlockOrControl(std::uint8_t b) { return b == SOH || b == STX || b == ETX || b == EOT || b == ENQ || b == NAK; }

int callTerminal(SendRun &r)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    sendEnq(r);
    r.retryCount = 0;
    r.nakCount = 0;
    // Time-out 0: the terminal is called until it answers or the user aborts.
    if (r.ctx.settings.timeoutSeconds != 0)
        startPhase(r, r.retryLimit);
    r.state = SendState::AwaitCallDle;
    return 0;
}

// Entering a state that reads an answer byte by byte.
int awaitAnswerByte(SendRun &r)
{
    r.pos = 0;
    r.ctx.timer.restart(kReplyTicks);
    return 0;
}

int onCallDle(SendRun &r, std::uint8_t byte)
{
    if (byte == DLE)
        r.state = SendState::AwaitCallCode;
    return 0;
}

int onCallCode(SendRun &r, std::uint8_t byte)
{
    r.state = byte == ACK        ? SendState::AwaitTerminalId
        : isBlockOrControl(byte) ? SendState::SkipCallAnswer
                                 : SendState::AwaitCallDle;
    return 0;
}

int onTerminalIdByte(SendRun &r, std::uint8_t byte)
{
    r.answeredId[r.pos] = byte;
    if (++r.pos < r.answeredId.size())
        return 0;
    r.ctx.settings.terminalId = r.answeredId; // the terminal's ID carries the rest of the transfer
    r.idConfirmed = false;
    r.retryLimit = kLinkedRetryLimit;
    r.state = SendState::BuildHeader;
    return 0;
}

int skipAnswerByte(SendRun &r, SendState then)
{
    if (++r.pos == 2)
        r.state = then;
    return 0;
}

int onCallAnswerSkipped(SendRun &r, std::uint8_t) { return skipAnswerByte(r, SendState::AwaitCallDle); }

// -- blocks ----------------------------------------------------------------------------

void frameCurrent(SendRun &r, int length, SendState awaitReply)
{
    r.wireLength = frameBlock(std::span(r.text.data(), static_cast<std::size_t>(length)), r.wire);
    r.state = awaitReply;
}

int buildHeader(SendRun &r)
{
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    const int length = r.file.buildHeader(r.text);
    if (length <= 0) {
        r.state = SendState::SendEotAndEnd;
        return Er_PATH;
    }
    frameCurrent(r, length, SendState::AwaitHeaderReply);
    return 0;
}

int buildRecord(SendRun &r)
{
    r.retryCount = 0;
    r.nakCount = 0;
    const int length = r.file.buildData(r.text);
    if (length < 0) {
        r.state = SendState::SendEotAndEnd;
        return length == -2 ? Er_RECFORMAT : Er_PATH;
    }
    frameCurrent(r, length, SendState::AwaitRecordReply);
    return 0;
}

// Sends the framed block, first or again after a NAK, and waits afresh.
void sendCurrentBlock(SendRun &r)
{
    r.terminalBusy = false;
    r.retryCount = 0;
    r.enquired = false;
    r.scanner.reset();
    r.recent = {};
    sendBlock(r.ctx, std::span(r.wire.data(), r.wireLength));
    r.ctx.timer.restart(kReplyTicks);
    startPhase(r, kLinkedRetryLimit);
}

int sendBlockAndAwaitReply(SendRun &r)
{
    r.nakCount = 0;
    sendCurrentBlock(r);
    return 0;
}

// While the header waits for its first reply: true when the last four bytes
// complete the second ACK or NAK in a row under the same ID other than the
// one taken from the call's answer. That ID is taken instead and the header
// built again with it, at most kNakLimit times in a run.
bool retakeId(SendRun &r, std::uint8_t byte)
{
    std::copy(r.recent.begin() + 1, r.recent.end(), r.recent.begin());
    r.recent.back() = byte;
    if (r.idConfirmed || r.state != SendState::AwaitHeaderReply || r.idRetakes >= kNakLimit)
        return false;
    if (r.recent[0] != DLE || (r.recent[1] != ACK && r.recent[1] != NAK))
        return false;
    const TerminalId seen{r.recent[2], r.recent[3]};
    if (seen == r.id())
        return false;
    if (r.foreignId != seen) {
        r.foreignId = seen;
        return false;
    }
    r.foreignId.reset();
    ++r.idRetakes;
    r.ctx.settings.terminalId = seen;
    r.state = SendState::BuildHeader;
    return true;
}

// A complete reply to the block just sent. Returns 0 or a code.
int react(SendRun &r, Reply reply)
{
    if (reply != Reply::None)
        r.idConfirmed = true;
    switch (reply) {
    case Reply::None: return 0;
    case Reply::Ack:
        if (r.enquired) {
            // An ACK that answers our enquiry may repeat the terminal's
            // reply to the previous block: this block may never have
            // arrived. Sending it again is safe (a receiver acknowledges a
            // repeated block without storing it twice); taking the ACK
            // would lose a record and report success.
            r.enquired = false;
            return react(r, Reply::Nak);
        }
        r.terminalBusy = false;
        if (r.state == SendState::AwaitHeaderReply) {
            r.state = r.file.total > 0 ? SendState::BuildRecord : SendState::SendClosingEot;
        } else {
            r.ctx.tally.records = static_cast<std::uint32_t>(r.file.serialNo);
            r.ctx.view.updateProgress(static_cast<unsigned>(r.file.serialNo), r.file.total);
            r.state = r.file.serialNo < r.file.total ? SendState::BuildRecord : SendState::SendClosingEot;
        }
        r.retryCount = 0;
        r.nakCount = 0;
        return 0;
    case Reply::Nak:
        r.terminalBusy = false;
        r.retryCount = 0;
        if (++r.nakCount < kNakLimit)
            return 0;
        r.nakCount = 0;
        r.state = SendState::SendClosingEot;
        return Er_SNDNAK;
    case Reply::Eot:
        r.terminalBusy = false;
        r.retryCount = 0;
        r.nakCount = 0;
        r.state = SendState::SendClosingEot;
        return Er_EOT;
    case Reply::Wait:
        r.retryCount = 0;
        r.terminalBusy = true;
        r.ctx.timer.restart(kWaitTicks);
        r.phaseEnd = r.ctx.timer.now() + kWaitTicks * core::TransferTimer::kTick + phaseAllowance(0);
        return 0;
    }
    return 0;
}

// A byte while a block waits for its reply. A refused block goes again (so
// does one whose ACK may answer the enquiry rather than the block).
int onBlockReplyByte(SendRun &r, std::uint8_t byte)
{
    const SendState self = r.state;
    const Reply reply = r.scanner.feed(byte, r.id());
    if (reply == Reply::Nak)
        ++r.ctx.tally.refusalsReceived;
    if (reply == Reply::None && retakeId(r, byte))
        return 0;
    const int result = react(r, reply);
    const bool complete = reply != Reply::None && reply != Reply::Wait;
    if (complete && result == 0 && r.state == self)
        sendCurrentBlock(r);
    return result;
}

// -- the closing EOT -------------------------------------------------------------------

int sendClosingEot(SendRun &r)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    sendEot(r);
    if (!r.closing) {
        r.closing = true; // EOT repeated after a time-out stays in this phase
        startPhase(r, kLinkedRetryLimit);
    }
    r.state = SendState::AwaitEotDle;
    return 0;
}

int onEotDle(SendRun &r, std::uint8_t byte)
{
    if (byte == DLE)
        r.state = SendState::AwaitEotCode;
    return 0;
}

int onEotCode(SendRun &r, std::uint8_t byte)
{
    r.state = byte == ACK        ? SendState::AwaitFinalAckId
        : isBlockOrControl(byte) ? SendState::SkipEotAnswer
                                 : SendState::AwaitEotDle;
    return 0;
}

int onFinalAckIdByte(SendRun &r, std::uint8_t byte)
{
    if (byte != r.id()[r.pos]) {
        r.state = SendState::AwaitEotDle;
        return 0;
    }
    if (++r.pos == r.id().size())
        r.state = SendState::Ended;
    return 0;
}

int onEotAnswerSkipped(SendRun &r, std::uint8_t) { return skipAnswerByte(r, SendState::AwaitEotDle); }

int sendEotAndEnd(SendRun &r)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    sendEot(r);
    r.nakCount = 0;
    r.retryCount = 0;
    r.state = SendState::Ended;
    return 0;
}

// -- the driver --------------------------------------------------------------------------

// An action state has no byte handler: its entry acts and chooses the next
// state. A waiting state's entry arms its wait, then each byte goes to its
// handler until one leaves the state.
struct StateHandlers {
    int (*enter)(SendRun &);
    int (*onByte)(SendRun &, std::uint8_t);
};

constexpr std::array<StateHandlers, static_cast<std::size_t>(SendState::Count)> kSendStates{{
    {callTerminal, nullptr},                    // CallTerminal
    {awaitAnswerByte, onCallDle},               // AwaitCallDle
    {awaitAnswerByte, onCallCode},              // AwaitCallCode
    {awaitAnswerByte, onTerminalIdByte},        // AwaitTerminalId
    {awaitAnswerByte, onCallAnswerSkipped},     // SkipCallAnswer
    {buildHeader, nullptr},                     // BuildHeader
    {sendBlockAndAwaitReply, onBlockReplyByte}, // AwaitHeaderReply
    {buildRecord, nullptr},                     // BuildRecord
    {sendBlockAndAwaitReply, onBlockReplyByte}, // AwaitRecordReply
    {sendClosingEot, nullptr},                  // SendClosingEot
    {awaitAnswerByte, onEotDle},                // AwaitEotDle
    {awaitAnswerByte, onEotCode},               // AwaitEotCode
    {awaitAnswerByte, onFinalAckIdByte},        // AwaitFinalAckId
    {awaitAnswerByte, onEotAnswerSkipped},      // SkipEotAnswer
    {sendEotAndEnd, nullptr},                   // SendEotAndEnd
    {nullptr, nullptr},                         // Ended
}};

const StateHandlers &handlersOf(SendState s) { return kSendStates[static_cast<std::size_t>(s)]; }

// One event for a waiting state; returns its result.
int step(SendRun &r, const LinkEvent &event)
{
    switch (event.kind) {
    case LinkEvent::Kind::Abort: return onAbort(r);
    case LinkEvent::Kind::PortLost: return onPortLost(r);
    case LinkEvent::Kind::Expired: return onReplyTimeOut(r);
    case LinkEvent::Kind::Byte: break;
    }
    return handlersOf(r.state).onByte(r, event.byte);
}

// Runs the states until the end; the first non-zero result is the run's.
int drive(SendRun &r)
{
    int first = 0;
    const auto keep = [&first](int result) {
        if (first == 0)
            first = result;
    };
    SendState entered = SendState::Count; // the waiting state whose entry has run; Count: none
    while (r.state != SendState::Ended) {
        const SendState current = r.state;
        const StateHandlers &handlers = handlersOf(current);
        if (handlers.onByte == nullptr) {
            keep(handlers.enter(r));
            entered = SendState::Count;
            continue;
        }
        if (entered != current) {
            entered = current;
            // Building the block may have taken a while: an Abort given
            // meanwhile stops it before it goes out.
            if (sendsBlock(current) && pumpAndCheckAbort(r.ctx)) {
                keep(onAbort(r));
                continue;
            }
            keep(handlers.enter(r));
        }
        keep(phaseOver(r) ? onPhaseOver(r) : step(r, nextEvent(r.ctx)));
        if (r.state != current) {
            entered = SendState::Count;
            // Leaving a wait: a timer still running stops here.
            if (!r.ctx.timer.expired())
                r.ctx.timer.stop();
        }
    }
    return first;
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

int openFailure(int error)
{
    switch (error) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EMFILE:
    case ENFILE:
    case ENOLCK: return Er_PATH;
    default: return Er_NOFILE;
    }
}

} // namespace

int sendFile(RunContext &ctx)
{
    const unsigned timeout = ctx.settings.timeoutSeconds;

    const std::string path = resolveCaseInsensitive(ctx.settings.path());
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return openFailure(errno);

    SendRun r(ctx, file.get());
    r.retryLimit = 2 * static_cast<int>(timeout == 0 ? 30 : timeout);

    r.file.total = r.file.countRecords();
    if (r.file.total > 32767)
        return Er_RECORDS;
    if (r.file.total < 0 && ctx.abortCode.load() == 0)
        return Er_PATH;
    if (r.file.total < 0 || pumpAndCheckAbort(ctx))
        return onAbort(r);
    return drive(r);
}

} // namespace zumo::protocol
