/*
 * Reads and writes fixed-width decimal fields. readDigits backs both readers with a digit check
 * and a range check, and writeNumber fills a field right to left with leading zeros.
 */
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
        // Checked after each digit: "40000" read as a serial number fails at its fifth digit,
        // since 40000 exceeds 32767.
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

} // namespace zumo::protocol
