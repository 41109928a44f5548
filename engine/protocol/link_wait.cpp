#include "link_wait.h"

#include <chrono>
#include <thread>

namespace zumo::protocol {

namespace {

// Longest sleep between looks at the abort code and the timer.
constexpr std::chrono::milliseconds kIdleSlice{5};
// Pump at least this often while bytes stream in, so Abort still works.
constexpr unsigned kBytesPerPump = 256;

thread_local unsigned t_bytesSincePump = 0;

} // namespace

bool pumpAndCheckAbort(RunContext &ctx)
{
    t_bytesSincePump = 0;
    ctx.view.pump();
    return ctx.abortCode.load(std::memory_order_relaxed) != 0;
}

LinkEvent nextEvent(RunContext &ctx)
{
    for (;;) {
        if (t_bytesSincePump < kBytesPerPump && ctx.link.bytesWaiting() > 0) {
            const int value = ctx.link.readByte();
            ++t_bytesSincePump;
            if (port::isBadByte(value))
                continue;
            return {LinkEvent::Kind::Byte, static_cast<std::uint8_t>(value)};
        }
        if (pumpAndCheckAbort(ctx))
            return {LinkEvent::Kind::Abort};
        if (ctx.link.bytesWaiting() > 0)
            continue;
        if (ctx.timer.expired())
            return {LinkEvent::Kind::Expired};
        ctx.link.waitReadable(ctx.timer.remaining(kIdleSlice));
    }
}

int sendBlock(RunContext &ctx, std::span<const std::uint8_t> bytes)
{
    if (ctx.settings.writeDelayMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ctx.settings.writeDelayMs));
    return ctx.link.writeBlock(bytes);
}

int sendControl(RunContext &ctx, std::uint8_t code, TerminalId id)
{
    const auto message = controlMessage(code, id);
    return sendBlock(ctx, message);
}

} // namespace zumo::protocol
