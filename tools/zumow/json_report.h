// zumow --json: one transfer's outcome as one JSON object on one line.
//
//   {"code":0,"name":"Er_NOERROR","meaning":"...","direction":"send",
//    "pc_file":"...","terminal_name":"DATA.TXT","records":3,...,"seconds":0.412}
//
// Keys: code, name, meaning, direction ("send", "receive" or null when the
// option string was refused), pc_file, terminal_name, records, blocks_sent,
// blocks_received, refusals_sent, refusals_received, timeouts, enquiries,
// bytes_sent, bytes_received, seconds; after a port failure (75) or a port
// that went away (56) also port_device and port_error (the explanation). Strings come from the line,
// the disk and the environment: quotes, backslashes and every control byte
// are escaped (\u00XX), and a byte that is not part of valid UTF-8 is written
// as the Latin-1 character of that value, so the output always parses.
#pragma once

#include "zumow32d.h"

#include <string>
#include <string_view>

namespace zumow {

std::string jsonString(std::string_view text);

// `portError` is used only when `report.result` is 75 or 56.
std::string jsonReport(const ZumoRunReport &report, const std::string &portError);

} // namespace zumow
