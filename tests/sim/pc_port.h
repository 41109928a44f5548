// The PC's end of a norvisim link, played by hand: raw bytes out, bytes and
// blocks in, every read bounded by a deadline.
#pragma once

#include "wire_blocks.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zumo::test {

struct WireBlock {
    std::uint8_t kind = 0; // SOH or STX
    Bytes text;            // ID through the check bytes, DLEs undoubled
};

class PcPort {
public:
    explicit PcPort(const std::filesystem::path &link);
    ~PcPort();
    PcPort(const PcPort &) = delete;
    PcPort &operator=(const PcPort &) = delete;

    void write(const Bytes &bytes);
    // Up to n bytes, fewer if the time runs out.
    Bytes read(std::size_t n, std::chrono::milliseconds timeout);
    // The next block, skipping anything before its DLE SOH|STX.
    std::optional<WireBlock> readBlock(std::chrono::milliseconds timeout);

private:
    std::optional<std::uint8_t> readByte(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    std::deque<std::uint8_t> m_pending;
};

} // namespace zumo::test
