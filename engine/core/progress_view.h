// ProgressView: what a transfer shows while it runs, and its yield point.
//
// Implemented by the Qt progress window (a QApplication exists) and by the
// headless view (a shell, a script, a test). The protocol sees only this.
//   updateProgress(current, total)  total >= 0: keep the low 16 bits of
//                 current and total and draw them; total < 0: redraw only.
//   showFileName(name)  the transferred file's 8.3 name, when it is known.
//   pump()        processes pending events without waiting (Qt events, or a
//                 Ctrl-C seen by the headless view); an Abort click or
//                 Ctrl-C sets the engine's abort code from here.
//   idleSlice()   how long a wait may sleep on the port between two pumps:
//                 short where window events need serving; longer where only
//                 the port and Ctrl-C (which interrupts the sleep) can wake it.
#pragma once

#include <chrono>
#include <string_view>

namespace zumo::core {

class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void updateProgress(unsigned current, long total) = 0;
    virtual void showFileName(std::string_view name) = 0;
    virtual void pump() = 0;
    virtual std::chrono::milliseconds idleSlice() const { return std::chrono::milliseconds{5}; }
};

} // namespace zumo::core
