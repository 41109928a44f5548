// Opening files the engine only reads: the file to send and its field
// definition file.
//
// Names the system upper-cases (8.3 names, ".FLD") must still find files
// that another program wrote in lower or mixed case, so every open goes
// through resolveCaseInsensitive (options.h) first.
#pragma once

#include <string>

namespace zumo::engine {

// True when `path` (looked up case-insensitively) opens for reading and is
// not a directory. The file is closed again at once.
bool opensForReading(const std::string &path);

} // namespace zumo::engine
