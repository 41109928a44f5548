/*
 * Reads the terminal's bytes one at a time and reports a reply only on the byte that completes it.
 * `feed` passes each byte to one of three steps, chosen by `m_reading`. `detectDle` waits for a
 * DLE and then picks a state from the code byte after it. `matchId` checks the ID bytes one by
 * one, and `skipMessage` walks through a block or enquiry nobody waits for. Each of the last two
 * ends by calling `reset`, so the next byte is looked at as a possible DLE again. `m_position`
 * counts ID bytes in one state and tail bytes in another, so every entry to those states sets it
 * to 0.
 */
#include "reply_scanner.h"

namespace zumo::protocol {

void ReplyScanner::reset()
{
    m_reading = Reading::Dle;
    m_afterDle = false;
    m_skip = Skip::Text;
    m_position = 0;
}

Reply ReplyScanner::feed(std::uint8_t byte, const TerminalId &id)
{
    switch (m_reading) {
    case Reading::Dle: return detectDle(byte);
    case Reading::AckId: return matchId(byte, id, Reply::Ack);
    case Reading::NakId: return matchId(byte, id, Reply::Nak);
    case Reading::EotId: return matchId(byte, id, Reply::Eot);
    case Reading::WaitId: return matchId(byte, id, Reply::Wait);
    case Reading::SkippedMessage: return skipMessage(byte);
    }
    // Reached only if `m_reading` holds a value that none of the cases name; such a byte is
    // ignored.
    return Reply::None;
}

Reply ReplyScanner::detectDle(std::uint8_t byte)
{
    if (!m_afterDle) {
        m_afterDle = byte == DLE;
        return Reply::None;
    }
    switch (byte) {
    case SOH:
    case STX: m_reading = Reading::SkippedMessage; break;
    case EOT: m_reading = Reading::EotId; break;
    case ENQ:
        // An enquiry has no text: only its ID is left to skip.
        m_reading = Reading::SkippedMessage;
        m_skip = Skip::Tail;
        m_position = 0;
        break;
    case ACK: m_reading = Reading::AckId; break;
    case NAK: m_reading = Reading::NakId; break;
    case WAIT: m_reading = Reading::WaitId; break;
    // Any other code after a DLE: the pair is dropped and the scan looks for a DLE again from the
    // next byte.
    default: m_afterDle = false; break;
    }
    return Reply::None;
}

Reply ReplyScanner::matchId(std::uint8_t byte, const TerminalId &id, Reply complete)
{
    // A wrong byte drops the whole reply. The byte is not looked at again as a possible DLE.
    if (byte != id[m_position]) {
        reset();
        return Reply::None;
    }
    // With a two-byte ID, the first match makes `m_position` 1 and returns None; the second makes
    // it 2 and reports the reply.
    if (++m_position < id.size())
        return Reply::None;
    reset(); // a complete reply: the next one starts with its DLE
    return complete;
}

Reply ReplyScanner::skipMessage(std::uint8_t byte)
{
    switch (m_skip) {
    case Skip::Text:
        if (byte == DLE)
            m_skip = Skip::AfterDle;
        break;
    case Skip::AfterDle:
        // A DLE followed by ETX or one of these control codes ends the skipped message. A DLE
        // followed by anything else is taken as part of its text.
        if (byte == ETX || byte == EOT || byte == ENQ || byte == ACK || byte == NAK || byte == WAIT) {
            m_position = 0;
            m_skip = Skip::Tail;
        } else {
            m_skip = Skip::Text;
        }
        break;
    case Skip::Tail:
        // The two bytes after the ending code are dropped; on the second one the scan starts over.
        if (++m_position >= 2)
            reset();
        break;
    }
    return Reply::None;
}

} // namespace zumo::protocol
