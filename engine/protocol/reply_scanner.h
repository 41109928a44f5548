// The sending side's reply scanner: turns the terminal's bytes into replies.
//
// After a DLE the code chooses what the next bytes are: the two ID bytes of
// an ACK, NAK, EOT or wait message, or the rest of a block or an ENQ that
// the terminal sends while the PC waits, skipped through its DLE and the two
// bytes after the code that ends it. A reply counts only when its two ID
// bytes equal the terminal ID; a mismatch restarts the scan.
#pragma once

#include "frame.h"

#include <cstddef>
#include <cstdint>

namespace zumo::protocol {

enum class Reply : std::uint8_t { None, Ack, Nak, Eot, Wait };

class ReplyScanner {
public:
    // Back to looking for the DLE of the next reply.
    void reset();
    Reply feed(std::uint8_t byte, const TerminalId &id);

private:
    enum class Reading : std::uint8_t { Dle, AckId, NakId, EotId, WaitId, SkippedMessage };
    // Where a skipped block or enquiry stands: in its text, just after a
    // DLE in it, or in the two bytes after the code that ended it.
    enum class Skip : std::uint8_t { Text, AfterDle, Tail };

    Reply detectDle(std::uint8_t byte);
    Reply matchId(std::uint8_t byte, const TerminalId &id, Reply complete);
    Reply skipMessage(std::uint8_t byte);

    Reading m_reading = Reading::Dle;
    bool m_afterDle = false;
    Skip m_skip = Skip::Text;
    std::size_t m_position = 0; // ID or tail bytes read
};

} // namespace zumo::protocol
