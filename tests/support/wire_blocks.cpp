/*
 * Builds the terminal side's wire bytes through the protocol's own number, seal and frame
 * functions, so the tests follow any change to the framing.
 */
#include "wire_blocks.h"

#include "number_field.h"

#include <span>

namespace zumo::test {

namespace {

std::string digits(long value, int width)
{
    std::string text(static_cast<std::size_t>(width), '0');
    protocol::writeNumber(reinterpret_cast<std::uint8_t *>(text.data()), width, value);
    return text;
}

} // namespace

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

protocol::TerminalId terminalId(std::uint16_t id)
{
    // For example, 0x1234 gives {0x12, 0x34}.
    return {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)};
}

Bytes control(std::uint8_t code, protocol::TerminalId id)
{
    const auto message = protocol::controlMessage(code, id);
    return {message.begin(), message.end()};
}

Bytes wireBlock(std::uint8_t opener, const Bytes &body, protocol::TerminalId id, bool badCheck)
{
    Bytes text{protocol::DLE, opener, id[0], id[1]};
    text.insert(text.end(), body.begin(), body.end());
    text.resize(text.size() + 3); // room for ETX and the check
    // sealBlock gets the body's end (size minus 3) and returns the sealed length, which the resize
    // then keeps.
    const std::size_t sealed = protocol::sealBlock(text, text.size() - 3);
    text.resize(sealed);
    if (badCheck)
        text.back() ^= 0x01;
    // Room for every byte doubled, the most DLE doubling adds; the wire is cut to the length
    // frameBlock returns.
    Bytes wire(2 * text.size());
    wire.resize(protocol::frameBlock(std::span<const std::uint8_t>(text), wire));
    return wire;
}

std::string headerBody(const std::string &name, long records, const std::string &fields)
{
    std::string body = name;
    // Names over 12 characters are cut, and shorter ones are padded with spaces.
    body.resize(12, ' ');
    return body + digits(records, 5) + fields;
}

std::string dataBody(long serial, const std::string &record) { return digits(serial, 5) + record; }

} // namespace zumo::test
