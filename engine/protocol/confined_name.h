// Which names a terminal may have written when the PC receives under the
// terminal's own name ("(file)").
//
// The receiving directory may be the operator program's own directory, so a
// name from the cable must never reach a file that starts programs, names
// files to send, or is the program itself:
//   isReservedName(name)   the system's own files and the list, cycle and
//                          wake-up types (the one list, in the .cpp)
//   mayReplace(path)       nothing there yet, or a plain data file: regular,
//                          not a symlink, no execute bit, not the running
//                          program
// A refused name ends the transfer with 77 (Er_WRONGFILE).
#pragma once

#include <string>

namespace zumo::protocol {

// `name` is the 8.3 name as the system formed it (upper case, with its
// extension and dot).
bool isReservedName(const std::string &name);

// `path` as formed; an existing entry of its directory whose name differs
// only in case is checked as well, since that is the file a receive writes.
bool mayReplace(const std::string &path);

} // namespace zumo::protocol
