// The view of a run without a QApplication (a shell, a script, a test).
//
// No window: a counter (kind 1) or bar (kind 2) is one self-rewriting line on
// standard error, drawn only when standard error is a terminal and only when
// its text changes. While the view lives, SIGINT (Ctrl-C), SIGTERM (kill,
// a service stop) and SIGHUP (the session ends) act as the Abort button, so
// the run still tells the terminal EOT, removes its temporary file and
// releases the port: the handler only raises a flag, and pump() turns it
// into the abort code. A signal the process inherited as ignored (nohup, a
// background job) is left as it is. The previous dispositions are restored,
// and a drawn line ended, on destruction.
#pragma once

#include "progress_text.h"
#include "progress_view.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zumo::progress {

class HeadlessView final : public core::ProgressView {
public:
    HeadlessView(unsigned kind, std::atomic<std::uint8_t> &abortCode);
    ~HeadlessView() override;
    HeadlessView(const HeadlessView &) = delete;
    HeadlessView &operator=(const HeadlessView &) = delete;

    void updateProgress(unsigned current, long total) override;
    void showFileName(std::string_view name) override;
    void pump() override;
    std::chrono::milliseconds idleSlice() const override;

private:
    void redraw();

    unsigned m_kind;
    std::atomic<std::uint8_t> &m_abortCode;
    bool m_toTerminal = false;
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
    bool m_installed[kSignalCount] = {};
    struct sigaction m_previous[kSignalCount] { };
    ProgressValues m_values;
    std::string m_name;
    std::string m_line;   // the text now on the terminal
    bool m_drawn = false; // a line is open and wants its newline
};

} // namespace zumo::progress
