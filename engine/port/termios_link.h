// TermiosLink: a serial device or pseudo-terminal behind the Link interface.
//
// openPort() maps port n to a device (ZUMO_COM<n>, read at every open, else
// /dev/ttyS<n-1>; port 0 cannot be opened), opens it O_RDWR|O_NOCTTY with
// exclusive access (flock and TIOCEXCL: a second run, or any program that
// locks the device, is refused with 75), puts it in raw mode with the line
// settings of the run (speed, 8/7 data bits, parity, stop bits; no flow
// control; parity faults marked with PARMRK), raises DTR and RTS, and
// discards output (if clear-to-send) and input. Returns 0, 75 or 9; on a
// non-zero code nothing is left open.
//
// Closing (the destructor) discards output if clear-to-send and releases the
// lock and the descriptor.
#pragma once

#include "../settings.h"
#include "link.h"

#include <memory>
#include <string>

namespace zumo::port {

std::string devicePathForPort(unsigned portNumber);

class TermiosLink;
int openPort(const engine::TransferSettings &settings, std::unique_ptr<TermiosLink> &out);

class TermiosLink final : public Link {
public:
    ~TermiosLink() override;
    TermiosLink(const TermiosLink &) = delete;
    TermiosLink &operator=(const TermiosLink &) = delete;

    int bytesWaiting() override;
    int readByte() override;
    int writeBlock(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutputIfClearToSend() override;
    void waitReadable(std::chrono::milliseconds most) override;

    int fd() const;

    struct State; // the descriptor, the read buffer and the mark decoder
private:
    explicit TermiosLink(std::unique_ptr<State> state);
    friend int openPort(const engine::TransferSettings &, std::unique_ptr<TermiosLink> &);
    std::unique_ptr<State> m_state;
};

} // namespace zumo::port
