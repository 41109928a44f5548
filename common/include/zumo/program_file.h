// The terminal's program files: ".PD3", ".EX3" and ".FN3" (in any case) go
// as fixed records and take no field lengths; every other file is a data
// file of fixed-width fields. The one list for the engine and the operator
// program.
//
//   programFileType("PD3")  1;  ("ex3")  2;  ("FN3")  3
//   programFileType("DAT"), ("PD4"), (".PD3"), ("")  0 (a data file)
#pragma once

#include "zumo/ascii.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zumo {

// In the order of the header's file-type numbers 1, 2, 3.
inline constexpr std::array<std::string_view, 3> kProgramFileExtensions{"PD3", "EX3", "FN3"};

// The file-type number of an extension without its dot: 0 for a data file.
inline int programFileType(std::string_view extension)
{
    for (std::size_t i = 0; i < kProgramFileExtensions.size(); ++i)
        if (equalsIgnoreCaseAscii(extension, kProgramFileExtensions[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace zumo
