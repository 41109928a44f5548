#include "settings.h"

#include "zumo/ascii.h"

namespace zumo::engine {

FileType fileTypeOf(const std::string &extension)
{
    const std::string upper = upperAscii(extension);
    if (upper == ".PD3")
        return FileType::PD3;
    if (upper == ".EX3")
        return FileType::EX3;
    if (upper == ".FN3")
        return FileType::FN3;
    return FileType::Data;
}

} // namespace zumo::engine
