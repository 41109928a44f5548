// Case-blind file lookup. Names the system upper-cases (8.3 names, ".FLD",
// list files) must still find files another program wrote in lower or mixed
// case on a case-sensitive file system.
//
// The exact name always wins. Otherwise several entries may differ only in
// case; the smallest name is taken, so the choice does not depend on the
// order the directory lists them in. Only the last component is looked up;
// the directory is used as given ("" is the current directory).
//
//   dir holds "data.txt":
//     findEntryIgnoringCase(dir, "DATA.TXT")  -> "data.txt"
//     findEntryIgnoringCase(dir, "OTHER.TXT") -> ""
//     resolveCaseInsensitive(dir + "/DATA.TXT") -> dir + "/data.txt"
#pragma once

#include <string>
#include <vector>

namespace zumo {

// The entry of `directory` named `name` ignoring ASCII case; "" when none.
std::string findEntryIgnoringCase(const std::string &directory, const std::string &name);

// Every entry of `directory` named `name` ignoring ASCII case, sorted.
std::vector<std::string> entriesIgnoringCase(const std::string &directory, const std::string &name);

// `path` when it exists; else its directory joined with the entry found for
// its last component; else `path` unchanged.
std::string resolveCaseInsensitive(const std::string &path);

} // namespace zumo
