// Engine trace: one line per step on standard error, only when the
// environment variable ZUMO_TRACE is set (read once per run). The engine
// shows no message and writes no log otherwise.
#pragma once

namespace zumo::core {

void traceEnable(bool on);
bool traceOn();
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zumo::core
