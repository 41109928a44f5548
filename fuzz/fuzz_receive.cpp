// libFuzzer target: the receiving machine fed arbitrary terminal bytes.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zumo::fuzz::fuzzReceive(data, size);
    return 0;
}
