// Link framing: control characters, control messages and block framing.
//
// Control message: exactly four bytes, DLE code idHigh idLow; never doubled,
// never checked.
// Block text (built by block_text.h): DLE, SOH|STX, id(2), body, ETX, crc(2)
// with the CRC over id..ETX, low byte first.
// Wire image of a block: DLE, then SOH|STX, id and body with every 0x10
// doubled, then DLE ETX, then the two check bytes unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zumo::protocol {

inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03; // ends every block, the last or not
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t WAIT = 0x3B; // ';' from a busy terminal

// A stored block ends with ETX and its two check bytes.
inline constexpr std::size_t kTail = 3;

inline constexpr std::size_t kBlockBufferSize = 796; // built and framed blocks
inline constexpr std::size_t kReceiveLimit = 793;    // stored bytes of one block

using TerminalId = std::array<std::uint8_t, 2>;

std::array<std::uint8_t, 4> controlMessage(std::uint8_t code, TerminalId id);

// Frames a block text of n >= 4 bytes into `out` (at least
// 2 * n bytes); returns the wire length.
std::size_t frameBlock(std::span<const std::uint8_t> text, std::span<std::uint8_t> out);

// Appends ETX and the CRC over text[2..] to a block text whose first bytes are
// DLE, SOH|STX; returns the new length. `text` must have room for 3 more.
std::size_t sealBlock(std::span<std::uint8_t> buffer, std::size_t length);

} // namespace zumo::protocol
