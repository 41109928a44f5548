/*
 * Shared helpers of the terminal: trace names for control codes, the ID that replies carry, and
 * sending a control message once the reply delay has passed since the last byte taken arrived.
 * sendControl keeps each message it sends, so the receiver can resend it when an ENQ asks for the
 * last reply again.
 */
#include "terminal.h"

#include "frame.h"

namespace norvisim {

using namespace zumo::protocol;

const char *controlName(std::uint8_t code)
{
    switch (code) {
    case ENQ: return "ENQ";
    case ACK: return "ACK";
    case NAK: return "NAK";
    case EOT: return "EOT";
    case WAIT: return "WAIT";
    default: return "?";
    }
}

Terminal::Terminal(const Options &options, Line &line, Trace &trace)
    : m_options(options)
    , m_line(line)
    , m_trace(trace)
{ }

// answerId, when set, replaces the terminal's own ID in replies.
std::uint16_t Terminal::replyId() const { return m_options.answerId.value_or(m_options.id); }

void Terminal::thinkTime()
{
    // A reply leaves its think time after the byte it answers arrived: the
    // simulator's own wake-up delay is not line time.
    const Clock::time_point from = m_line.lastTakenArrival() + std::chrono::milliseconds(m_options.replyDelayMs);
    m_line.replyFrom(from);
    m_line.sleepUntil(from);
}

bool Terminal::sendControl(std::uint8_t code, std::uint16_t id)
{
    thinkTime();
    // The ID goes on the wire high byte first.
    const TerminalId bytes{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)};
    // Kept before the write, so a failed write still leaves it as the reply to repeat.
    m_lastReply = controlMessage(code, bytes);
    m_haveReply = true;
    if (m_trace.on())
        m_trace.line(std::string("tx ") + controlName(code) + " " + hexId(id));
    return m_line.write(m_lastReply);
}

} // namespace norvisim
