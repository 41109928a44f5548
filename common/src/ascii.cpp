/*
 * Implements the string forms of the ASCII case helpers by mapping each byte with the character
 * versions, so non-letters pass through.
 */
#include "zumo/ascii.h"

namespace zumo {

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    // Different lengths can never match byte for byte.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = upperAscii(c);
    return out;
}

} // namespace zumo
