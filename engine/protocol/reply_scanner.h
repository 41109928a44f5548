// The sending side's reply scanner: turns the terminal's bytes into replies.
//
// Each byte goes to the handler `CtrlSW` selects: DLE detection, the ID
// check of an ACK, NAK, EOT or wait message, or the skipping of a block or an
// ENQ that the terminal sends while the PC waits. A reply counts only when
// its two ID bytes equal the terminal ID; a mismatch restarts the scan.
#pragma once

#include "frame.h"

#include <cstdint>

namespace zumo::protocol {

enum class Reply : std::uint8_t { None, Ack, Nak, Eot, Wait };

class ReplyScanner {
public:
    void reset() { DleCnt = CtrlSW = SttSW = position = 0; }
    Reply feed(std::uint8_t byte, const TerminalId &id);

    // Kept as the names the protocol gives them; read by tests.
    int DleCnt = 0;
    int CtrlSW = 0;
    int SttSW = 0;
    int position = 0;

private:
    Reply detectDle(std::uint8_t byte);
    Reply matchId(std::uint8_t byte, const TerminalId &id, Reply complete);
    Reply skipBlock(std::uint8_t byte);
};

} // namespace zumo::protocol
