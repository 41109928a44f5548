/*
 * Decodes the incoming bytes one at a time with a state machine. A DLE moves Idle to Dle, and
 * afterDle then either starts a block's Text state or reads the two ID bytes of a control message.
 * Inside a block, DLE DLE stores one DLE, and DLE ETX stores the ETX and enters Check for the two
 * check bytes, after which the whole block is returned. m_block collects the block, and m_count
 * counts the ID or check bytes for whichever of those states is active.
 */
#include "wire_parser.h"

#include "frame.h"

namespace norvisim {

using namespace zumo::protocol;

namespace {

// Text of a block with a record of a few dozen bytes.
constexpr std::size_t kTypicalBlock = 64;

bool isControlCode(std::uint8_t b) { return b == ENQ || b == ACK || b == NAK || b == EOT || b == WAIT; }

} // namespace

void WireParser::store(std::uint8_t byte)
{
    // Text past kReceiveLimit is dropped but flagged, so the block is still ended and returned,
    // with overflow set.
    if (m_block.text.size() < kReceiveLimit)
        m_block.text.push_back(byte);
    else
        m_block.overflow = true;
}

std::optional<Message> WireParser::afterDle(std::uint8_t byte, bool insideBlock)
{
    std::optional<Message> abandoned;
    if (insideBlock && (byte == SOH || byte == STX || isControlCode(byte))) {
        // The unfinished block's text is moved out with its overflow flag before a new block can
        // overwrite m_block.
        abandoned = Message{Message::Kind::Abandoned, 0, 0, std::move(m_block.text), m_block.overflow};
    }
    if (byte == SOH || byte == STX) {
        m_block = Message{byte == SOH ? Message::Kind::Header : Message::Kind::Data, 0, 0, {}, false};
        m_block.text.reserve(kTypicalBlock); // one allocation a block, not one per doubling
        m_state = State::Text;
    } else if (isControlCode(byte)) {
        m_code = byte;
        m_count = 0;
        m_state = State::ControlId;
    } else if (byte == DLE && !insideBlock) {
        m_state = State::Dle;
    } else {
        m_state = State::Idle;
    }
    return abandoned;
}

std::optional<Message> WireParser::feed(std::uint8_t byte)
{
    switch (m_state) {
    case State::Idle:
        if (byte == DLE)
            m_state = State::Dle;
        return std::nullopt;
    case State::Dle: return afterDle(byte, false);
    case State::ControlId:
        if (m_count++ == 0) {
            m_idHigh = byte;
            return std::nullopt;
        }
        m_state = State::Idle;
        // The high byte comes first, so DLE ENQ followed by 0x01 0x02 gives id 0x0102.
        return Message{Message::Kind::Control, m_code, static_cast<std::uint16_t>(m_idHigh << 8 | byte), {}, false};
    case State::Text:
        if (byte == DLE)
            m_state = State::TextDle;
        else
            store(byte);
        return std::nullopt;
    case State::TextDle:
        if (byte == DLE) {
            store(byte);
            m_state = State::Text;
        } else if (byte == ETX) {
            store(byte);
            // m_count is shared with ControlId, so it is reset here to count the two check bytes.
            m_count = 0;
            m_state = State::Check;
        } else if (byte == SOH || byte == STX || isControlCode(byte)) {
            return afterDle(byte, true);
        } else {
            // Not a valid pair; kept as text like a strict receiver would,
            // so the length or check rejects the block.
            store(byte);
            m_state = State::Text;
        }
        return std::nullopt;
    case State::Check:
        store(byte);
        if (++m_count < 2)
            return std::nullopt;
        m_state = State::Idle;
        return std::move(m_block);
    }
    return std::nullopt;
}

} // namespace norvisim
