// Opening files the engine only reads: the file to send and its field
// definition file.
//
// Names the system upper-cases (8.3 names, ".FLD") must still find files
// that another program wrote in lower or mixed case, so every open goes
// through resolveCaseInsensitive (zumo/case_lookup.h) first.
#pragma once

#include <string>

namespace zumo::core {

// True when `path` (looked up case-insensitively) is a regular file that
// opens for reading. The file is closed again at once; nothing here blocks.
bool opensForReading(const std::string &path);

} // namespace zumo::core
