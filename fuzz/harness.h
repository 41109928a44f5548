// Fuzz entry points, shared by the libFuzzer targets (fuzz/) and by the
// regression test that replays saved inputs (tests/fuzz_regressions/).
//
//   fuzzOptionString       the option string reader, then the checks before
//                          sending on a fixed file in a scratch directory
//   fuzzFieldDefinitions   the input as a ".FLD" file next to a data file
//   fuzzReceive            receiveFile() fed the input as the terminal's bytes
//                          through an in-memory link; its clock moves on
//                          every look, so every run ends
//
// Each returns the engine's result code; none throws. Files go to one
// scratch directory per process, emptied between runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zumo::fuzz {

int fuzzOptionString(const std::uint8_t *data, std::size_t size);
int fuzzFieldDefinitions(const std::uint8_t *data, std::size_t size);
int fuzzReceive(const std::uint8_t *data, std::size_t size);

} // namespace zumo::fuzz
