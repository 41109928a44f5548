/*
 * Builds the link's byte images: four-byte control messages, the ETX and CRC tail of a block text,
 * and the block's wire form. sealBlock runs first. frameBlock then copies bytes 1 through n-4,
 * doubling each DLE, and writes DLE ETX where the stored ETX was, followed by the two check bytes
 * undoubled.
 */
#include "frame.h"

#include "crc16.h"

namespace zumo::protocol {

std::array<std::uint8_t, 4> controlMessage(std::uint8_t code, TerminalId id) { return {DLE, code, id[0], id[1]}; }

std::size_t frameBlock(std::span<const std::uint8_t> text, std::span<std::uint8_t> out)
{
    const std::size_t n = text.size();
    std::size_t w = 0;
    out[w++] = DLE;
    for (std::size_t i = 1; i + 3 < n; ++i) {
        out[w++] = text[i];
        if (text[i] == DLE)
            out[w++] = DLE;
    }
    out[w++] = DLE;
    out[w++] = ETX;
    out[w++] = text[n - 2];
    out[w++] = text[n - 1];
    return w;
}

std::size_t sealBlock(std::span<std::uint8_t> buffer, std::size_t length)
{
    buffer[length++] = ETX;
    const std::uint16_t crc = crc16(buffer.subspan(2, length - 2));
    buffer[length++] = static_cast<std::uint8_t>(crc & 0xFFU);
    buffer[length++] = static_cast<std::uint8_t>(crc >> 8);
    return length;
}

} // namespace zumo::protocol
