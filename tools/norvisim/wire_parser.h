// Turns the bytes from the PC into messages: control messages (DLE code id)
// and blocks (DLE SOH|STX ... DLE ETX crc crc), undoubling DLE DLE.
//
// Unlike a strict receiver it resynchronises: DLE SOH, DLE STX or a control
// code after a DLE inside a block cannot be block text (text DLEs are
// doubled), so they start the new message and the broken block is reported
// as abandoned. That keeps the simulator usable under line faults.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace norvisim {

struct Message {
    enum class Kind : std::uint8_t { Control, Header, Data, Abandoned };
    Kind kind = Kind::Control;
    std::uint8_t code = 0;          // Control: ENQ, ACK, NAK, EOT or WAIT
    std::uint16_t id = 0;           // Control: the ID bytes
    std::vector<std::uint8_t> text; // Header/Data: ID through the check bytes
    bool overflow = false;
};

class WireParser {
public:
    std::optional<Message> feed(std::uint8_t byte);
    // True while a block has begun and not yet ended.
    bool inBlock() const { return m_state == State::Text || m_state == State::TextDle || m_state == State::Check; }
    void reset() { m_state = State::Idle; }

private:
    enum class State : std::uint8_t { Idle, Dle, ControlId, Text, TextDle, Check };

    void store(std::uint8_t byte);
    std::optional<Message> afterDle(std::uint8_t byte, bool insideBlock);

    State m_state = State::Idle;
    Message m_block;
    std::uint8_t m_code = 0;
    std::uint8_t m_idHigh = 0;
    int m_count = 0;
};

} // namespace norvisim
