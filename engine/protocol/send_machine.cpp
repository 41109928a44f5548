#include "send_machine.h"

#include "result.h"
#include "block_text.h"
#include "link_wait.h"
#include "reply_scanner.h"

#include "zumo/case_lookup.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace zumo::protocol {

using namespace zumo::engine;

namespace {

enum class SendState : std::uint8_t {
    DS10,  // send ENQ
    DS11,  // wait for DLE of the reply
    DS12,  // read the reply code
    DS13,  // read the terminal's ID
    DS14,  // skip two bytes of an unwanted reply
    DS210, // build and frame the header block
    DS211, // send the header block and wait for its reply
    DS260, // build and frame the next data block
    DS261, // send the data block and wait for its reply
    DS310, // send EOT
    DS311, // wait for DLE of the reply to EOT
    DS312, // read the reply code
    DS313, // check the ID of the final ACK
    DS314, // skip two bytes of an unwanted reply
    DEND,  // send EOT without waiting and quit
    DQUIT, // end
    Count,
};

constexpr unsigned kReplyTicks = 50;   // 0.5 s for each reply byte
constexpr unsigned kWaitTicks = 6000;  // 60 s after a wait reply
constexpr int kNakLimit = 10;
constexpr int kLinkedRetryLimit = 60;
constexpr int kContinue = 0;

using Clock = port::TransferTimer::Clock;

// Every phase (calling the terminal, one block, the closing EOT) ends by a
// deadline fixed when it starts: the time its retries allow, plus a tenth
// (at least a second) so the retries themselves always run out first. Each
// state restarts the reply timer, so without it a line that keeps sending
// bytes that move the states along (DLE and a letter, a flood) would keep a
// phase alive for ever.
std::chrono::milliseconds phaseAllowance(int retries)
{
    const std::chrono::milliseconds allowed = retries * kReplyTicks * port::TransferTimer::kTick;
    return allowed + std::max(allowed / 10, std::chrono::milliseconds{1000});
}

struct SendRun {
    SendRun(RunContext &c, std::FILE *f) : ctx(c), file(c, f) {}

    RunContext &ctx;
    SendFile file;
    SendState ds = SendState::DS10;
    int retryCount = 0;
    int retryLimit = 0;
    int nakCount = 0;
    bool waitFlag = false;
    bool enquired = false; // an ENQ went out since the block was last sent
    bool closing = false;  // the EOT phase has begun
    Clock::time_point phaseEnd = Clock::time_point::max();
    // The ID comes from one unchecked ACK; until a reply carries it, two
    // whole replies to the header in a row with the same other ID show that
    // the line damaged it (one such reply may itself be the damaged one).
    bool idConfirmed = false;
    int idRetakes = 0;
    std::optional<TerminalId> foreignId;
    std::array<std::uint8_t, 4> recent{}; // the last reply bytes, newest last
    int er = 0;
    BlockBuffer text{};
    std::array<std::uint8_t, 2 * kBlockBufferSize> wire{};
    std::size_t wireLength = 0;
    ReplyScanner scanner;

    TerminalId id() const { return ctx.settings.terminalId; }
    void keepFirst(int code)
    {
        if (er == 0)
            er = code;
    }
};

bool before(SendState a, SendState b) { return static_cast<int>(a) < static_cast<int>(b); }

void sendEot(SendRun &r) { sendControl(r.ctx, EOT, r.id()); }
void sendEnq(SendRun &r) { sendControl(r.ctx, ENQ, r.id()); }

int abortRun(SendRun &r)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    sendEot(r);
    r.ds = SendState::DQUIT;
    return Er_ABORT;
}

// The port went away: nothing can be sent any more, not even the EOT.
int portLostRun(SendRun &r)
{
    r.ctx.timer.stop();
    r.waitFlag = false;
    r.ds = SendState::DQUIT;
    r.keepFirst(Er_PORTLOST);
    return Er_PORTLOST;
}

void startPhase(SendRun &r, int retries)
{
    r.phaseEnd = r.ctx.timer.now() + phaseAllowance(retries);
}

// The phase's deadline has passed: end as the last time-out does.
bool phaseOver(SendRun &r) { return r.ctx.timer.now() >= r.phaseEnd; }

int endPhase(SendRun &r)
{
    r.ctx.timer.stop();
    r.waitFlag = false;
    if (before(r.ds, SendState::DS310))
        sendEot(r);
    r.ds = SendState::DQUIT;
    r.keepFirst(Er_SNDTIMEOUT);
    return Er_SNDTIMEOUT;
}

// Runs when a waiting state's timer expires. Returns 0 to go on waiting.
int timeoutRule(SendRun &r)
{
    ++r.ctx.tally.timeouts;
    r.ctx.timer.stop();
    if (r.waitFlag) {
        r.waitFlag = false;
        sendEot(r);
        r.ds = SendState::DQUIT;
        r.keepFirst(Er_SNDTIMEOUT);
        return Er_SNDTIMEOUT;
    }
    if (before(r.ds, SendState::DS210) && r.ctx.settings.timeoutSeconds == 0) {
        sendEnq(r);
        return 0;
    }
    ++r.retryCount;
    if (r.retryCount < r.retryLimit) {
        if (before(r.ds, SendState::DS310)) {
            sendEnq(r); // the terminal repeats its last reply
        } else {
            r.ds = SendState::DS310;
        }
        return 0;
    }
    if (before(r.ds, SendState::DS310))
        sendEot(r);
    r.ds = SendState::DQUIT;
    r.keepFirst(Er_SNDTIMEOUT);
    return Er_SNDTIMEOUT;
}

// The common wait of DS11..DS14 and DS311..DS314: the next good byte, or a
// result that ends the state (abort, or a time-out the rule turned into a
// code). `byte` is valid when the return value is kContinue and `got` is set.
struct Waited {
    bool got = false;
    std::uint8_t byte = 0;
    int result = kContinue;
};

Waited waitByte(SendRun &r)
{
    for (;;) {
        if (phaseOver(r))
            return {false, 0, endPhase(r)};
        const LinkEvent ev = nextEvent(r.ctx);
        switch (ev.kind) {
        case LinkEvent::Kind::Byte: return {true, ev.byte, kContinue};
        case LinkEvent::Kind::Abort: return {false, 0, abortRun(r)};
        case LinkEvent::Kind::PortLost: return {false, 0, portLostRun(r)};
        case LinkEvent::Kind::Expired: {
            const SendState was = r.ds;
            const int result = timeoutRule(r);
            if (result != 0 || r.ds != was)
                return {false, 0, result};
            // A repeated ENQ asks for the whole reply again: read it from
            // its DLE on, so its code is never taken for an ID byte.
            if (before(r.ds, SendState::DS210))
                r.ds = SendState::DS11;
            if (r.ds != was)
                return {false, 0, 0};
            r.ctx.timer.restart(kReplyTicks);
            break;
        }
        }
    }
}

void leaveWait(SendRun &r)
{
    if (!r.ctx.timer.expired())
        r.ctx.timer.stop();
}

bool isBlockOrControl(std::uint8_t b)
{
    return b == SOH || b == STX || b == ETX || b == EOT || b == ENQ || b == NAK;
}

int stDS10(SendRun &r, int)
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
    r.ds = SendState::DS11;
    return 0;
}

// DS11 and DS311: wait for the DLE that opens a reply.
int waitForDle(SendRun &r, SendState next)
{
    const SendState self = r.ds;
    r.ctx.timer.restart(kReplyTicks);
    while (r.ds == self) {
        const Waited w = waitByte(r);
        if (!w.got) {
            leaveWait(r);
            return w.result;
        }
        if (w.byte == DLE)
            r.ds = next;
    }
    leaveWait(r);
    return 0;
}

// DS12 and DS312: the code after DLE.
int readReplyCode(SendRun &r, SendState onAck, SendState onSkip, SendState otherwise)
{
    r.ctx.timer.restart(kReplyTicks);
    const Waited w = waitByte(r);
    leaveWait(r);
    if (!w.got)
        return w.result;
    if (w.byte == ACK)
        r.ds = onAck;
    else if (isBlockOrControl(w.byte))
        r.ds = onSkip;
    else
        r.ds = otherwise;
    return 0;
}

// DS14 and DS314: two bytes of an unwanted reply.
int skipTwo(SendRun &r, SendState next)
{
    const SendState self = r.ds;
    r.ctx.timer.restart(kReplyTicks);
    for (int i = 0; i < 2; ++i) {
        const Waited w = waitByte(r);
        if (!w.got || r.ds != self) {
            leaveWait(r);
            return w.result;
        }
    }
    leaveWait(r);
    r.ds = next;
    return 0;
}

int stDS11(SendRun &r, int) { return waitForDle(r, SendState::DS12); }
int stDS12(SendRun &r, int) { return readReplyCode(r, SendState::DS13, SendState::DS14, SendState::DS11); }

int stDS13(SendRun &r, int)
{
    r.ctx.timer.restart(kReplyTicks);
    TerminalId id{};
    for (std::size_t i = 0; i < 2; ++i) {
        const Waited w = waitByte(r);
        if (!w.got || r.ds != SendState::DS13) {
            leaveWait(r);
            return w.result;
        }
        id[i] = w.byte;
    }
    leaveWait(r);
    r.ctx.settings.terminalId = id; // the terminal's ID carries the rest of the transfer
    r.idConfirmed = false;
    r.retryLimit = kLinkedRetryLimit;
    r.ds = SendState::DS210;
    return 0;
}

int stDS14(SendRun &r, int) { return skipTwo(r, SendState::DS11); }

int frameCurrent(SendRun &r, int length)
{
    r.wireLength = frameBlock(std::span(r.text.data(), static_cast<std::size_t>(length)), r.wire);
    if (pumpAndCheckAbort(r.ctx))
        return abortRun(r);
    return 0;
}

int stDS210(SendRun &r, int)
{
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    const int length = r.file.buildHeader(r.text);
    if (length <= 0) {
        r.ds = SendState::DEND;
        return Er_PATH;
    }
    r.ds = SendState::DS211;
    return frameCurrent(r, length);
}

int stDS260(SendRun &r, int)
{
    r.retryCount = 0;
    r.nakCount = 0;
    const int length = r.file.buildData(r.text);
    if (length < 0) {
        r.ds = SendState::DEND;
        return length == -2 ? Er_RECFORMAT : Er_PATH;
    }
    r.ds = SendState::DS261;
    return frameCurrent(r, length);
}

// While the header waits for its first reply: true when the last four bytes
// complete the second ACK or NAK in a row under the same ID other than the
// one taken from the call's answer. That ID is taken instead and the header
// built again with it, at most kNakLimit times in a run.
bool retakeId(SendRun &r, std::uint8_t byte)
{
    std::copy(r.recent.begin() + 1, r.recent.end(), r.recent.begin());
    r.recent.back() = byte;
    if (r.idConfirmed || r.ds != SendState::DS211 || r.idRetakes >= kNakLimit)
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
    r.ds = SendState::DS210;
    return true;
}

// A complete reply to the block just sent. Returns kContinue or a code.
int react(SendRun &r, Reply reply)
{
    if (reply != Reply::None)
        r.idConfirmed = true;
    switch (reply) {
    case Reply::None: return kContinue;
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
        r.waitFlag = false;
        if (r.ds == SendState::DS211) {
            r.ds = r.file.total > 0 ? SendState::DS260 : SendState::DS310;
        } else {
            r.ctx.tally.records = static_cast<std::uint32_t>(r.file.serialNo);
            r.ctx.view.updateProgress(static_cast<unsigned>(r.file.serialNo), r.file.total);
            r.ds = r.file.serialNo < r.file.total ? SendState::DS260 : SendState::DS310;
        }
        r.retryCount = 0;
        r.nakCount = 0;
        return kContinue;
    case Reply::Nak:
        r.waitFlag = false;
        r.retryCount = 0;
        if (++r.nakCount < kNakLimit)
            return kContinue;
        r.nakCount = 0;
        r.ds = SendState::DS310;
        r.keepFirst(Er_SNDNAK);
        return Er_SNDNAK;
    case Reply::Eot:
        r.waitFlag = false;
        r.retryCount = 0;
        r.nakCount = 0;
        r.ds = SendState::DS310;
        r.keepFirst(Er_EOT);
        return Er_EOT;
    case Reply::Wait:
        r.retryCount = 0;
        r.scanner.DleCnt = 0;
        r.scanner.position = 0;
        r.scanner.CtrlSW = 0;
        r.waitFlag = true;
        r.ctx.timer.restart(kWaitTicks);
        r.phaseEnd = r.ctx.timer.now() + kWaitTicks * port::TransferTimer::kTick + phaseAllowance(0);
        return kContinue;
    }
    return kContinue;
}

// DS211 and DS261: send the framed block, resend after a NAK, until a reply
// moves the transfer on.
int sendAndAwait(SendRun &r, int)
{
    const SendState self = r.ds;
    r.nakCount = 0;
    int result = 0;
    while (r.ds == self && result == 0) {
        r.waitFlag = false;
        r.retryCount = 0;
        r.enquired = false;
        r.scanner.reset();
        r.recent = {};
        sendBlock(r.ctx, std::span(r.wire.data(), r.wireLength));
        r.ctx.timer.restart(kReplyTicks);
        startPhase(r, kLinkedRetryLimit);
        for (;;) {
            if (phaseOver(r)) {
                result = endPhase(r);
                break;
            }
            const LinkEvent ev = nextEvent(r.ctx);
            if (ev.kind == LinkEvent::Kind::Abort) {
                result = abortRun(r);
                break;
            }
            if (ev.kind == LinkEvent::Kind::PortLost) {
                result = portLostRun(r);
                break;
            }
            if (ev.kind == LinkEvent::Kind::Expired) {
                result = timeoutRule(r);
                if (result != 0 || r.ds != self)
                    break;
                r.enquired = true;
                r.ctx.timer.restart(kReplyTicks);
                continue;
            }
            const Reply reply = r.scanner.feed(ev.byte, r.id());
            if (reply == Reply::Nak)
                ++r.ctx.tally.refusalsReceived;
            if (reply == Reply::None && retakeId(r, ev.byte))
                break;
            if (reply == Reply::None || reply == Reply::Wait) {
                react(r, reply);
                continue;
            }
            result = react(r, reply);
            break; // ACK moved on, NAK resends, EOT or the tenth NAK ends
        }
    }
    leaveWait(r);
    return result;
}

int stDS310(SendRun &r, int incoming)
{
    r.keepFirst(incoming);
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    sendEot(r);
    if (!r.closing) {
        r.closing = true; // EOT repeated after a time-out stays in this phase
        startPhase(r, kLinkedRetryLimit);
    }
    r.ds = SendState::DS311;
    return 0;
}

int stDS311(SendRun &r, int) { return waitForDle(r, SendState::DS312); }
int stDS312(SendRun &r, int) { return readReplyCode(r, SendState::DS313, SendState::DS314, SendState::DS311); }

int stDS313(SendRun &r, int)
{
    r.ctx.timer.restart(kReplyTicks);
    for (std::size_t i = 0; i < 2; ++i) {
        const Waited w = waitByte(r);
        if (!w.got || r.ds != SendState::DS313) {
            leaveWait(r);
            return w.result;
        }
        if (w.byte != r.id()[i]) {
            leaveWait(r);
            r.ds = SendState::DS311;
            return 0;
        }
    }
    leaveWait(r);
    r.ds = SendState::DQUIT;
    return 0;
}

int stDS314(SendRun &r, int) { return skipTwo(r, SendState::DS311); }

int stDEND(SendRun &r, int incoming)
{
    r.ctx.timer.stop();
    r.ctx.link.discardOutputIfClearToSend();
    r.ctx.link.discardInput();
    sendEot(r);
    r.nakCount = 0;
    r.retryCount = 0;
    r.ds = SendState::DQUIT;
    return incoming;
}

int stDQUIT(SendRun &, int incoming) { return incoming; }

using SendStep = int (*)(SendRun &, int);
constexpr std::array<SendStep, static_cast<std::size_t>(SendState::Count)> kSendSteps{
    stDS10,        // DS10
    stDS11,        // DS11
    stDS12,        // DS12
    stDS13,        // DS13
    stDS14,        // DS14
    stDS210,       // DS210
    sendAndAwait,  // DS211
    stDS260,       // DS260
    sendAndAwait,  // DS261
    stDS310,       // DS310
    stDS311,       // DS311
    stDS312,       // DS312
    stDS313,       // DS313
    stDS314,       // DS314
    stDEND,        // DEND
    stDQUIT,       // DQUIT
};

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
    case ENOLCK:
        return Er_PATH;
    default:
        return Er_NOFILE;
    }
}

} // namespace

int download(RunContext &ctx)
{
    const unsigned timeout = ctx.settings.timeoutSeconds;

    const std::string path = resolveCaseInsensitive(ctx.settings.path());
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return openFailure(errno);

    SendRun r(ctx, file.get());
    r.retryLimit = 2 * static_cast<int>(timeout == 0 ? 30 : timeout);

    int result = 0;
    r.file.total = r.file.countRecords();
    if (r.file.total < 0)
        result = ctx.abortCode.load() != 0 ? Er_ABORT : Er_PATH;
    else if (r.file.total > 32767)
        return Er_RECORDS;
    else if (pumpAndCheckAbort(ctx))
        result = Er_ABORT;

    if (result == Er_ABORT)
        abortRun(r);
    if (result == 0) {
        while (r.ds != SendState::DQUIT)
            result = kSendSteps[static_cast<std::size_t>(r.ds)](r, result);
    }
    if (r.er != 0)
        result = r.er;
    return result;
}

} // namespace zumo::protocol
