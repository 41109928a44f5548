#include "json_report.h"

#include "zumo/result_codes.h"

#include <cstdio>
#include <cstring>

namespace zumow {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0.
std::size_t utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned value = 0;
    // Leads C0 and C1 are left out because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. E2 82 AC decodes to 0x20AC and
    // passes, while E0 80 80 decodes to 0, below 0x800, and ED A0 80 to 0xD800, so both are
    // rejected.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

void appendEscaped(std::string &out, unsigned value)
{
    char escape[8];
    // value is at most 0xFF here, so the backslash, u, four digits and the terminator fit the
    // eight bytes.
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    out += escape;
}

} // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendEscaped(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = utf8Length(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            appendEscaped(out, c);
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string jsonReport(const ZumoRunReport &report, const std::string &portError)
{
    const char *name = zumo::resultName(report.result);
    const char *meaning = zumo::resultText(report.result);
    // Any direction other than 1 or 2 is written as an unquoted JSON null.
    const char *direction = report.direction == 1 ? "\"send\"" : report.direction == 2 ? "\"receive\"" : "null";
    // The engine's strings are terminated within their arrays.
    std::string out = "{\"code\":" + std::to_string(report.result);
    // A result code without a name or meaning gives null rather than a string.
    out += ",\"name\":" + (name != nullptr ? jsonString(name) : std::string("null"));
    out += ",\"meaning\":" + (meaning != nullptr ? jsonString(meaning) : std::string("null"));
    out += ",\"direction\":" + std::string(direction);
    out += ",\"pc_file\":" + jsonString(report.pc_file);
    out += ",\"terminal_name\":" + jsonString(report.terminal_name);
    out += ",\"records\":" + std::to_string(report.records);
    out += ",\"blocks_sent\":" + std::to_string(report.blocks_sent);
    out += ",\"blocks_received\":" + std::to_string(report.blocks_received);
    out += ",\"refusals_sent\":" + std::to_string(report.refusals_sent);
    out += ",\"refusals_received\":" + std::to_string(report.refusals_received);
    out += ",\"timeouts\":" + std::to_string(report.timeouts);
    out += ",\"enquiries\":" + std::to_string(report.enquiries);
    out += ",\"bytes_sent\":" + std::to_string(report.bytes_sent);
    out += ",\"bytes_received\":" + std::to_string(report.bytes_received);
    char seconds[32];
    // Seconds keep three decimals, so 0.4123 prints as 0.412.
    std::snprintf(seconds, sizeof seconds, "%.3f", report.seconds);
    out += ",\"seconds\":" + std::string(seconds);
    out += ",\"lines_cut\":" + std::to_string(report.lines_cut);
    // reason is bounded by its array size, so it is read correctly even without a terminator.
    out += ",\"reason\":" + jsonString(std::string_view(report.reason, strnlen(report.reason, sizeof report.reason)));
    // Both port fields appear only for these two results, which is why portError is ignored
    // otherwise.
    if (report.result == zumo::Er_COMOPEN || report.result == zumo::Er_PORTLOST) {
        out += ",\"port_device\":" + jsonString(report.port_device);
        out += ",\"port_error\":" + jsonString(portError);
    }
    out += "}";
    return out;
}

} // namespace zumow
