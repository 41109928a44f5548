// File calls every part writes files with, each written once: the loops
// that survive short writes and signals, the free-space query, the mode a
// new file gets, and a file replaced through a temporary and a rename.
//
// Calls that can fail return 0 or the errno of the failure, so a caller
// maps it to its own report (a result code, a message) in one place.
// POSIX; the Windows build gets the same calls from its compat layer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zumo {

// Writes all `count` bytes, across short writes and EINTR.
int writeAll(int fd, const void *bytes, std::size_t count);

// Appends everything `from` still has to read to `to`.
int copyAll(int from, int to);

// fsync; a file system that cannot sync (EINVAL) counts as synced.
int syncFile(int fd);

// Makes the renames in `directory` ("" is the current one) durable. Best
// effort: callers call it once the files are in place, when a failure can
// no longer be undone.
void syncDirectory(const std::string &directory);

// Free bytes an unprivileged user may still write on the file system
// holding `directory` ("" is the current one); 0 when it cannot be read.
std::uint64_t freeSpaceOf(const std::string &directory);

// What a plain creation would give under the process's umask: 0666 less it.
mode_t modeFromUmask();
// The mode a file replacing `path` gets: the old file's, else modeFromUmask().
mode_t modeForReplacing(const std::string &path);

// A new empty file named `prefix` and six random characters in `directory`
// ("" or ending in "/"), opened read-write and close-on-exec, mode 0600:
// its descriptor, and its name in `path`; -1 with errno set on failure.
int createTemporary(const std::string &directory, std::string_view prefix, std::string &path);

// Replaces (or creates) `path` with `bytes`: written into a temporary
// beside it, synced, given `mode`, then renamed over it, so `path` is
// never seen partly written. On failure `path` is as it was and the
// temporary is gone.
int replaceFileContents(const std::string &path, std::span<const std::uint8_t> bytes, mode_t mode);

} // namespace zumo
