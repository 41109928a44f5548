// WinLink: a Windows COM port behind the Link interface.
//
// openWinLink() opens "\\.\COMn" for reading and writing, unshared
// (another program holding the port, or port 0, gives 75), asks for driver
// queues of 1584 / 792 bytes, discards output (if clear-to-send) and input,
// and sets the line: speed, 8 or 7 data bits, parity, 1 or 2 stop bits,
// binary, parity checked, no flow control of any kind, DTR and RTS on.
// A refused setting gives 9 and closes the port again.
//
// Reading never blocks: a read takes only what the driver holds, in one
// call, and hands it out byte by byte. waitReadable() blocks in a one-byte
// read whose time-out is the wait's, so an idle wait sleeps in the driver
// and wakes at the first byte; it returns at once when the thread has
// window messages waiting, so the pump gets its turn. Writes are bounded by
// a time-out that a full output queue at the run's speed cannot reach.
//
// A line fault reported by the driver (framing, parity, overrun) marks the
// next byte read as faulty (0xFF00 + byte). The modem status is asked
// before each write, but a port without modem lines (a virtual or
// emulated port) may refuse that: the write then goes ahead.
//
// When the driver reports the device itself gone (unplugged, driver
// removed, not ready: what a port whose other end hung up reports) the
// link remembers it: portLost() says so, the protocol ends the run at its
// next wait, and reads and writes fail from then on.
#pragma once

#include "link.h"
#include "settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zumo::port {

// "COMn" for port n: what a Windows program calls the port.
std::string comPortName(unsigned portNumber);

class WinLink;
int openWinLink(const core::TransferSettings &settings, std::unique_ptr<WinLink> &out, unsigned long *openError);

class WinLink final : public core::Link {
public:
    ~WinLink() override;
    WinLink(const WinLink &) = delete;
    WinLink &operator=(const WinLink &) = delete;

    int bytesWaiting() override;
    int readByte() override;
    int writeBlock(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutputIfClearToSend() override;
    void waitReadable(std::chrono::milliseconds most) override;

    // The open handle, as a HANDLE in a void* (for the infrared adapter).
    void *handle() const;
    bool portLost() const override;

    struct State; // the handle, the bytes taken and not yet handed out
private:
    explicit WinLink(std::unique_ptr<State> state);
    friend int openWinLink(const core::TransferSettings &, std::unique_ptr<WinLink> &, unsigned long *);
    std::unique_ptr<State> m_state;
};

namespace detail {

// True for the errors a COM port gives once its device has gone away.
bool isDeviceGoneError(unsigned long error);

} // namespace detail

} // namespace zumo::port
