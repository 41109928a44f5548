// LineRelay: a pseudo-terminal for the PC in front of a terminal's link,
// passing every byte on both ways. Before the terminal's bytes reach the PC
// they are shown to `beforePc`, which runs on the relay's thread and may
// take its time: the PC sees nothing more from the terminal until it
// returns. A test thus acts at an exact point of a transfer (say, before the
// terminal's EOT) instead of racing it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zumo::test {

class LineRelay {
public:
    using Hook = std::function<void(std::string_view terminalBytes)>;

    // Opens the terminal's link and a new pseudo-terminal for the PC; throws
    // std::runtime_error when either cannot be had.
    LineRelay(const std::filesystem::path &terminalLink, Hook beforePc);
    ~LineRelay(); // stops passing bytes and closes both ends
    LineRelay(const LineRelay &) = delete;
    LineRelay &operator=(const LineRelay &) = delete;

    // The device the PC opens (ZUMO_COM<n>).
    const std::filesystem::path &pcDevice() const { return m_pcDevice; }

private:
    void run();

    int m_terminal = -1; // the terminal's link
    int m_pc = -1;       // master side of the PC's pseudo-terminal
    int m_pcHeld = -1;   // its device, kept open
    int m_stop[2] = {-1, -1};
    std::filesystem::path m_pcDevice;
    Hook m_beforePc;
    std::thread m_thread;
};

} // namespace zumo::test
