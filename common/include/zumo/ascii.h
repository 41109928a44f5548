// ASCII character helpers. Locale-free: bytes outside A-Z/a-z/0-9 are never
// letters or digits and are left as they are by the case mappings.
//
//   upperAscii('q') -> 'Q'     upperAscii('\xe9') -> '\xe9'
//   equalsIgnoreCaseAscii("Stock.fld", "STOCK.FLD") -> true
#pragma once

#include <string>
#include <string_view>

namespace zumo {

constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);
std::string upperAscii(std::string_view text);

} // namespace zumo
