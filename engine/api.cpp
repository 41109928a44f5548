// The engine's three exported entries; nothing else leaves the library.
#include "zumow32d.h"

#include "abort_code.h"
#include "result.h"
#include "run.h"

#include "zumo/version.h"

#include <atomic>
#include <cstring>
#include <exception>

using namespace zumo::engine;

namespace {

// True while an ExecZumo call runs; the compare-exchange lets only one run go at a time.
std::atomic<bool> g_busy{false};

// A refused caller is told which direction the current run has.
std::int32_t busyAnswer() { return runReceives().load() ? Er_RECEIVING : Er_SENDING; }

} // namespace

extern "C" ZUMO_API int32_t ExecZumo(void *owner, const char *options, char *result)
{
    bool expected = false;
    // A second call during a run gets the busy answer at once and leaves the flag alone.
    if (!g_busy.compare_exchange_strong(expected, true))
        return busyAnswer();
    std::int32_t code = Er_GENERAL;
    try {
        code = runTransfer(owner, options, result);
    } catch (...) {
        code = Er_GENERAL;
    }
    g_busy.store(false);
    return code;
}

extern "C" ZUMO_API int32_t AbortZumo(void)
{
    // The code is stored even when no run is busy; the return says whether a run is going, and
    // which way.
    abortCode().store(Er_ABORT);
    return g_busy.load() ? busyAnswer() : Er_NOERROR;
}

extern "C" ZUMO_API char *GetZumoDllVersion(char *buffer)
{
    // Copies sizeof ZUMO_ENGINE_VERSION bytes with no length check, so buffer must hold at least
    // that many.
    if (buffer != nullptr)
        std::memcpy(buffer, ZUMO_ENGINE_VERSION, sizeof ZUMO_ENGINE_VERSION);
    return buffer;
}
