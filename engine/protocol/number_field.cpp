#include "number_field.h"

namespace zumo::protocol {

namespace {

int readDigits(const std::uint8_t *text, int width, int limit)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const std::uint8_t c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > limit)
            return -1;
    }
    return value;
}

} // namespace

bool writeNumber(std::uint8_t *out, int width, long value)
{
    if (width < 1 || width > 5 || value < 0 || value > 32767)
        return false;
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
    return true;
}

int get_serial_no(const std::uint8_t *text) { return readDigits(text, 5, 32767); }

int get_ddigits(const std::uint8_t *text, int width) { return readDigits(text, width, 254); }

bool isNameFieldChar(std::uint8_t c)
{
    if (c < 0x21 || c > 0x7E)
        return false;
    switch (c) {
    case 0x22: case 0x2A: case 0x2B: case 0x2C: case 0x2E: case 0x2F:
    case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x5B: case 0x5C: case 0x5D:
        return false;
    default:
        return true;
    }
}

} // namespace zumo::protocol
