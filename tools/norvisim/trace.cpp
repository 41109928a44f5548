/*
 * Writes protocol event lines to a file opened for appending, and formats IDs and byte runs as
 * uppercase hex for those lines.
 */
#include "trace.h"

namespace norvisim {

Trace::Trace(const std::string &path)
    : m_path(path)
{
    // An empty path or a failed open leaves m_file null, so line() drops every line.
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "a");
}

Trace::~Trace()
{
    if (m_file)
        std::fclose(m_file);
}

void Trace::line(const std::string &text)
{
    if (!m_file)
        return;
    std::fputs(text.c_str(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

std::string hexId(std::uint16_t id)
{
    char text[8];
    // Always four uppercase digits with leading zeros, so 0x00AB gives "00AB".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(id));
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

} // namespace norvisim
