// Option string -> transfer settings. Pure: no I/O except the checks before
// sending, which open the file (and its field definition file) to read.
//
// Splitting (splitOptionWords), examples that are also its test table:
//   `+p1 +b9600 DATA.TXT`        -> [+p1] [+b9600] [DATA.TXT]
//   `  +p1\t\t+R  `              -> [+p1] [+R]
//   `"my dir/A.TXT" -R`          -> [my dir/A.TXT] [-R]
//   `my" "dir/A.TXT`             -> [my dir/A.TXT]   (a quote anywhere in a word)
//   `+T"; " ""`                  -> [+T; ] []        ("" alone is an empty word)
// There is no escape for the quote itself.
//
// Reading (readOptionWords): every word is read even after a fault; the first
// non-zero code wins. Within a word, the items after a faulty one are not
// read. Option letters are case-blind; T's 32-byte limit counts decoded
// bytes, and an escape outside the table ("\q", "\x" without a digit, an
// octal value above 255) gives 9. See the option table in the project docs.
#pragma once

#include "settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace zumo::core {

inline constexpr std::size_t kMaxOptionLength = 1016; // characters
inline constexpr std::size_t kMaxOptionWords = 255;   // after the program name

// Words 1.. of the option string (the program name is not included).
std::vector<std::string> splitOptionWords(std::string_view options);

// Reads every word into `settings`; returns 0 or the first fault's code.
int readOptionWords(const std::vector<std::string> &words, TransferSettings &settings);

// Length check, split and read, as a run does it: 9 for an empty or too long
// string or too many words, else the read's code.
int parseOptionString(std::string_view options, TransferSettings &settings);

// Checks before sending (call only after a clean read, only when sending):
// 0, 1, 6, 7 or 8; sets the file type, field sum and record length.
int checkBeforeSending(TransferSettings &settings);

} // namespace zumo::core
