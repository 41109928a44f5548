// One transfer run: reset, options, port, infrared adapter, progress view,
// timer, protocol, drain, cleanup. Every path releases what it opened.
#pragma once

#include <atomic>
#include <cstdint>

namespace zumo::api {

// True while the running transfer receives (answers 61 rather than 60).
std::atomic<bool> &runReceives();

std::int32_t runTransfer(void *owner, const char *options, char *result);

} // namespace zumo::api
