/*
 * Maps a file extension, compared without regard to case, to its FileType: .PD3, .EX3 and .FN3
 * have their own types, and anything else is Data.
 */
#include "settings.h"

#include <cctype>

namespace zumo::engine {

FileType fileTypeOf(const std::string &extension)
{
    std::string upper;
    for (char c : extension)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == ".PD3")
        return FileType::PD3;
    if (upper == ".EX3")
        return FileType::EX3;
    if (upper == ".FN3")
        return FileType::FN3;
    return FileType::Data;
}

} // namespace zumo::engine
