// Block check: CRC-16/ARC (reflected polynomial 0xA001, initial value 0,
// no final XOR), one byte at a time through a 256-entry table.
// Check value: crc16("123456789") == 0xBB3D. Running the CRC over a block's
// covered bytes followed by its two check bytes (low byte first) gives 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zumo::protocol {

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

} // namespace zumo::protocol
