/*
 * Checks names against the 8.3 rule: the first character must be in the name set, and
 * restFollowsRule checks the remaining characters of both name and extension. Upper-casing happens
 * only once both parts pass. isNameFieldChar is a separate byte test for the header's wider name
 * field.
 */
#include "zumo/name83.h"

#include "zumo/ascii.h"

#include <string_view>

namespace zumo {

bool isNameChar(char c)
{
    if (isAsciiLetter(c) || isAsciiDigit(c) || c == '`')
        return true;
    return std::string_view("!#$%&'()@^_{|}~").find(c) != std::string_view::npos;
}

bool restFollowsRule(const std::string &text, std::size_t from)
{
    bool blankSeen = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // A blank sets blankSeen, and any later non-blank refuses the name, so "AB " passes and "A
        // B" does not.
        if (c == ' ')
            blankSeen = true;
        else if (blankSeen || !(isNameChar(c) || c == '-'))
            return false;
    }
    return true;
}

int applyFileNameRule(std::string &name, std::string &extension)
{
    if (name.empty() || name.size() > 8 || !isNameChar(name[0]) || !restFollowsRule(name, 1))
        return kFileNameRefused;
    // The dot counts toward the 4-byte limit, so ".TXT" fits, ".TEXT" is refused and "." alone
    // passes.
    if (!extension.empty() && (extension[0] != '.' || extension.size() > 4 || !restFollowsRule(extension, 1)))
        return kFileNameRefused;
    // Upper-casing comes only after both checks, so a refused call leaves both strings untouched.
    name = upperAscii(name);
    extension = upperAscii(extension);
    return 0;
}

bool isNameFieldChar(std::uint8_t c)
{
    // Blank, DEL and bytes above 0x7E are refused before the switch.
    if (c < 0x21 || c > 0x7E)
        return false;
    switch (c) {
    case 0x22:
    case 0x2A:
    case 0x2B:
    case 0x2C:
    case 0x2E:
    case 0x2F:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x5B:
    case 0x5C:
    case 0x5D: return false;
    default: return true;
    }
}

} // namespace zumo
