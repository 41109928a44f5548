/*
 * Writes printf-style lines prefixed "zumo: " to standard error, only while a process-wide flag is
 * on.
 */
#include "trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zumo::core {

namespace {
std::atomic<bool> g_trace{false};
}

void traceEnable(bool on) { g_trace.store(on, std::memory_order_relaxed); }

bool traceOn() { return g_trace.load(std::memory_order_relaxed); }

void trace(const char *format, ...)
{
    // The flag is tested before any formatting, so a disabled trace costs one load.
    if (!traceOn())
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("zumo: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace zumo::core
