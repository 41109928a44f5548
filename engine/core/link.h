// Link: the byte-level operations the protocol machines use on a port.
//
// A serial device, a pseudo-terminal and the tests' in-memory link all fit
// behind this interface. The protocol never learns which one it talks to:
// it sees only these operations, named after the transfer they serve.
//
// Contract
//   bytesWaiting()  Never blocks. Returns how many bytes can be read at once
//                   (0 when none). A line fault seen while looking is
//                   remembered for the next readByte().
//   readByte()      Call only when bytesWaiting() > 0. Returns 0..255 for a
//                   good byte. A value with any of bits 8..15 set is no good
//                   byte: 0xFF00 + byte for one that arrived with a line fault
//                   (parity, framing, overrun) or a failed read, -1 when the
//                   read gave nothing. Callers test (v & 0xFF00) only.
//   writeBlock()    Discards unread input first, then writes every byte
//                   before returning. Returns the count written, or -1 when
//                   the port refused (nothing or not all was written).
//   discardInput()  Drops everything received and not yet read.
//   discardOutputIfClearToSend()
//                   Drops unsent output, but only when the modem status can
//                   be read and clear-to-send is on; otherwise does nothing.
//   waitReadable(most)
//                   Sleeps until a byte can be read or `most` has passed,
//                   whichever is first; may return early on a signal. This is
//                   what lets every wait of the engine idle without spinning.
//   portLost()      True once the port itself has gone away (a USB adapter
//                   pulled, the line hung up): nothing will pass on it
//                   again in this run. Never blocks; stays true. A link
//                   that cannot lose its port keeps the default, false.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace zumo::core {

inline bool isBadByte(int value) { return (value & 0xFF00) != 0; }

class Link {
public:
    virtual ~Link() = default;
    virtual int bytesWaiting() = 0;
    virtual int readByte() = 0;
    virtual int writeBlock(std::span<const std::uint8_t> bytes) = 0;
    virtual void discardInput() = 0;
    virtual void discardOutputIfClearToSend() = 0;
    virtual void waitReadable(std::chrono::milliseconds most) = 0;
    virtual bool portLost() const { return false; }
};

} // namespace zumo::core
