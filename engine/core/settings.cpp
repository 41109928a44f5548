#include "settings.h"

#include "zumo/program_file.h"

namespace zumo::core {

FileType fileTypeOf(const std::string &extension)
{
    // The engine keeps an extension with its dot.
    if (extension.empty() || extension.front() != '.')
        return FileType::Data;
    return static_cast<FileType>(programFileType(std::string_view(extension).substr(1)));
}

} // namespace zumo::core
