// The program-file types shared by the engine and the operator program.
#include "zumo/program_file.h"

#include <gtest/gtest.h>

namespace zumo {
namespace {

TEST(ProgramFileType, NumbersTheThreeProgramExtensionsInAnyCase)
{
    const struct {
        const char *extension;
        int type;
    } cases[] = {
        {"PD3", 1},
        {"pd3", 1},
        {"EX3", 2},
        {"Ex3", 2},
        {"FN3", 3},
        {"fn3", 3},
        {"PD4", 0},
        {"DAT", 0},
        {"FLD", 0},
        {"", 0},
        {".PD3", 0},
        {"PD3.", 0},
        {"PD", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(programFileType(c.extension), c.type) << c.extension;
}

} // namespace
} // namespace zumo
