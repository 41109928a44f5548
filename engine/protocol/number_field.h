// Number fields of the block texts: exactly w ASCII digits, leading zeros.
//
//   writeNumber(out, 5, 42)   -> "00042"; false (nothing written) for a width
//                                outside 1..5 or a value outside 0..32767
//   get_serial_no("00042")    -> 42;  a non-digit or a value above 32767 -> -1
//   get_ddigits("010", 3)     -> 10;  a non-digit or a value above 254 -> -1

#pragma once

#include <cstdint>

namespace zumo::protocol {

bool writeNumber(std::uint8_t *out, int width, long value);
int get_serial_no(const std::uint8_t *text);
int get_ddigits(const std::uint8_t *text, int width);

} // namespace zumo::protocol
