#include "link_wait.h"

#include <chrono>
#include <thread>

namespace zumo::protocol {

namespace {

// Pump at least this often while bytes stream in, so Abort still works.
constexpr unsigned kBytesPerPump = 256;

// Wire bytes of the longest block (every byte stuffed) and the reply slack.
constexpr std::uint64_t kLongestBlockBytes = 2 * kReceiveLimit + 8;
constexpr std::chrono::milliseconds kGraceSlack{500};

std::chrono::milliseconds arrivalGrace(std::uint32_t baud)
{
    const std::uint64_t bitsPerSecond = baud == 0 ? 300 : baud;
    return kGraceSlack + std::chrono::milliseconds(kLongestBlockBytes * 10 * 1000 / bitsPerSecond);
}

} // namespace

bool pumpAndCheckAbort(RunContext &ctx)
{
    ctx.bytesSincePump = 0;
    ctx.view.pump();
    return ctx.abortCode.load(std::memory_order_relaxed) != 0;
}

LinkEvent nextEvent(RunContext &ctx)
{
    bool slept = false; // a sleep on the link ended with nothing to read
    for (;;) {
        if (ctx.bytesSincePump < kBytesPerPump && ctx.link.bytesWaiting() > 0) {
            const int value = ctx.link.readByte();
            ++ctx.bytesSincePump;
            ++ctx.tally.bytesReceived;
            if (core::isBadByte(value))
                continue;
            return {LinkEvent::Kind::Byte, static_cast<std::uint8_t>(value)};
        }
        if (pumpAndCheckAbort(ctx))
            return {LinkEvent::Kind::Abort};
        // Nothing more will come: ending now beats waiting out the retries.
        if (ctx.link.portLost())
            return {LinkEvent::Kind::PortLost};
        // An expiry counts only while no byte waits, so a block that is
        // arriving is still read; but only for as long as the longest block
        // takes at the run's speed, or a stream of bytes would keep the
        // wait alive for ever. Looked at once more here, not on every idle
        // turn, so an idle wait costs one poll.
        if (ctx.timer.expired()) {
            if (ctx.link.bytesWaiting() > 0 && !ctx.timer.overdue(arrivalGrace(ctx.settings.baudRate)))
                continue;
            return {LinkEvent::Kind::Expired};
        }
        if (slept && ctx.whileQuiet)
            ctx.whileQuiet();
        ctx.link.waitReadable(ctx.timer.remaining(ctx.view.idleSlice()));
        slept = true;
    }
}

namespace {

int write(RunContext &ctx, std::span<const std::uint8_t> bytes)
{
    if (ctx.settings.writeDelayMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ctx.settings.writeDelayMs));
    const int written = ctx.link.writeBlock(bytes);
    if (written > 0)
        ctx.tally.bytesSent += static_cast<unsigned>(written);
    return written;
}

} // namespace

int sendBlock(RunContext &ctx, std::span<const std::uint8_t> bytes)
{
    ++ctx.tally.blocksSent;
    return write(ctx, bytes);
}

int sendControl(RunContext &ctx, std::uint8_t code, TerminalId id)
{
    if (code == NAK)
        ++ctx.tally.refusalsSent;
    else if (code == ENQ)
        ++ctx.tally.enquiries;
    const auto message = controlMessage(code, id);
    return write(ctx, message);
}

} // namespace zumo::protocol
