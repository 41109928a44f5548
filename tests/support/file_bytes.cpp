/*
 * Moves whole files to and from byte strings through binary streams, so no line endings are
 * translated.
 */
#include "file_bytes.h"

#include <fstream>

namespace zumo::test {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[65536];
    // The gcount test keeps the last, short chunk: read() fails on it yet still reports how many
    // bytes it copied.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void writeFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zumo::test
