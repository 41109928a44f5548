// libFuzzer target: the option string reader and the checks before sending.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zumo::fuzz::fuzzOptionString(data, size);
    return 0;
}
