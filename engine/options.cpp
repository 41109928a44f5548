// Placeholder until the option reader lands.
#include "options.h"

namespace zumo::engine {
// Yields an empty word list for any input, so readOptionWords receives no words.
std::vector<std::string> splitOptionWords(std::string_view) { return {}; }
int readOptionWords(const std::vector<std::string> &, TransferSettings &) { return 9; }
int parseOptionString(std::string_view, TransferSettings &) { return 9; }
// Returns 1 for any settings and leaves them as they are.
int checkBeforeSending(TransferSettings &) { return 1; }
int applyFileNameRule(std::string &, std::string &) { return 2; }
std::string resolveCaseInsensitive(const std::string &path) { return path; }
} // namespace zumo::engine
