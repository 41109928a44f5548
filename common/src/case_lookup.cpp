/*
 * Finds directory entries whose names match a given name ignoring ASCII case, by scanning the
 * directory with std::filesystem and comparing each file name. A path is resolved by looking up
 * only its last component. A scan error ends the scan quietly and returns what was found so far,
 * or nothing.
 */
#include "zumo/case_lookup.h"

#include "zumo/ascii.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zumo {

namespace fs = std::filesystem;

namespace {

// "" becomes "." so callers can pass an empty directory for the current one.
fs::path directoryPath(const std::string &directory) { return directory.empty() ? fs::path(".") : fs::path(directory); }

} // namespace

std::vector<std::string> entriesIgnoringCase(const std::string &directory, const std::string &name)
{
    std::vector<std::string> found;
    if (name.empty())
        return found;
    std::error_code ec;
    fs::directory_iterator it(directoryPath(directory), ec);
    // increment(ec) sets ec instead of throwing; the loop condition then stops at the first error,
    // as it does when opening the directory failed.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalsIgnoreCaseAscii(entry, name))
            found.push_back(std::move(entry));
    }
    // Sorting by bytes makes front() the smallest name, so "Data.txt" comes before "data.txt" ('D'
    // < 'd') whatever order the directory lists them in.
    std::sort(found.begin(), found.end());
    return found;
}

std::string findEntryIgnoringCase(const std::string &directory, const std::string &name)
{
    if (name.empty())
        return {};
    std::error_code ec;
    // An error inside exists() counts as not found and falls through to the scan.
    if (fs::exists(directoryPath(directory) / name, ec))
        return name;
    const std::vector<std::string> found = entriesIgnoringCase(directory, name);
    return found.empty() ? std::string() : found.front();
}

std::string resolveCaseInsensitive(const std::string &path)
{
    std::error_code ec;
    if (path.empty() || fs::exists(fs::path(path), ec))
        return path;
    // For "dir/DATA.TXT", directory is "dir/" with its slash kept and last is "DATA.TXT", so
    // directory + entry rebuilds the path; with no slash, directory is "" and the current
    // directory is searched.
    const auto slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string entry = findEntryIgnoringCase(directory, last);
    return entry.empty() ? path : directory + entry;
}

} // namespace zumo
