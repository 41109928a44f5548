// The terminal's side of one transfer, in either direction.
//
//   receiveOne(): answers the PC's enquiry, checks and acknowledges the header
//                 and data blocks, and writes the file once the PC's EOT has
//                 been acknowledged.
//   sendOne():    calls the PC with ENQ, sends the header and one data block
//                 per record, each after the previous one was acknowledged,
//                 and closes with EOT.
// Both honour the fault options; every message is traced.
#pragma once

#include "line.h"
#include "options.h"
#include "trace.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace norvisim {

struct Outcome {
    bool started = false; // false: nothing of a transfer happened (stop while idle)
    bool ok = false;
    std::string name; // NAME.EXT as carried by the header
    long records = 0;
    std::string reason; // why it failed
};

// What --send sends: the records cut and padded, and the header's fields.
struct SendFile {
    std::string nameField;            // 12 characters
    std::string displayName;          // the name field, blanks trimmed
    std::string headerFields;         // field count and lengths as digits, or crafted text
    std::string traceFields = "-";    // "5,10,2" as the trace shows it
    long announced = 0;               // record count of the header
    std::vector<std::string> records; // one per data block
};

// Builds a SendFile from the file's bytes; empty error when usable.
std::string prepareSendFile(const Options &options, SendFile &out);

class Terminal {
public:
    Terminal(const Options &options, Line &line, Trace &trace);

    Outcome receiveOne();
    Outcome sendOne(const SendFile &file);
    // After a received file was closed with our ACK: the PC repeats its EOT
    // while that ACK is lost on the line, so answer every repeat until the
    // line has been quiet for `quiet`.
    void answerRepeatedEot(Clock::duration quiet);

private:
    class Receiver; // one received transfer (terminal_receive.cpp)
    class Sender;   // one sent transfer (terminal_send.cpp)

    std::uint16_t replyId() const;
    bool sendControl(std::uint8_t code, std::uint16_t id);
    void thinkTime();

    const Options &m_options;
    Line &m_line;
    Trace &m_trace;
    std::array<std::uint8_t, 4> m_lastReply{};
    bool m_haveReply = false;
    bool m_finalAcked = false; // the last transfer ended with our ACK of the PC's EOT
};

const char *controlName(std::uint8_t code);

} // namespace norvisim
