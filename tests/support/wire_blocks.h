// The terminal's side of the wire for the engine's tests: control messages
// and whole blocks (DLE, opener, terminal id, body, DLE ETX, check bytes,
// DLEs doubled) built with the engine's own framing, and the bodies of
// header and data blocks.
#pragma once

#include "frame.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zumo::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes concat(std::initializer_list<Bytes> parts);

// The id as two bytes, high byte first.
protocol::TerminalId terminalId(std::uint16_t id);

Bytes control(std::uint8_t code, protocol::TerminalId id);
// `badCheck`: the last check byte is flipped, as a line fault would.
Bytes wireBlock(std::uint8_t opener, const Bytes &body, protocol::TerminalId id, bool badCheck = false);

// The same with the id as one number, as norvisim's options give it.
inline Bytes control(std::uint8_t code, std::uint16_t id) { return control(code, terminalId(id)); }
inline Bytes wireBlock(std::uint8_t opener, std::uint16_t id, std::string_view body, bool badCheck = false)
{
    return wireBlock(opener, bytesOf(body), terminalId(id), badCheck);
}

// A header's body: the name padded to 12 characters, the record count in 5
// digits, then `fields` as given.
std::string headerBody(const std::string &name, long records, const std::string &fields);
// A data block's body: the serial in 5 digits, then the record.
std::string dataBody(long serial, const std::string &record);

} // namespace zumo::test
