/*
 * Computes the block CRC from a table built at compile time. Each entry is one byte's value run
 * through eight shift-and-XOR steps. crc16 folds in each byte by indexing the table with the low
 * byte XOR the input and XORing in the shifted high byte. The `crc` argument lets a caller
 * continue an earlier sum.
 */
#include "crc16.h"

#include <array>

namespace zumo::protocol {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) ? (crc >> 1) ^ 0xA001U : crc >> 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (std::uint8_t b : bytes)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ b) & 0xFFU]);
    return crc;
}

} // namespace zumo::protocol
