// libFuzzer target: the field definition file reader.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zumo::fuzz::fuzzFieldDefinitions(data, size);
    return 0;
}
