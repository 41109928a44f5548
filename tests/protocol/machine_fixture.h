// Shared pieces for driving a protocol machine over a MemoryLink: a fake
// clock that moves on every look (so time-outs expire without sleeping), a
// progress view that records what it was shown, and a RunContext over them.
#pragma once

#include "crc16.h"
#include "frame.h"
#include "memory_link.h"
#include "recording_view.h"
#include "run_context.h"
#include "wire_blocks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zumo::test {

struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::microseconds step{1000};
    core::TransferTimer::Now source()
    {
        return [this] {
            now += step;
            return now;
        };
    }
    double seconds() const { return std::chrono::duration<double>(now.time_since_epoch()).count(); }
};

struct MachineFixture {
    MachineFixture()
        : timer(clock.source())
    {
        timer.start();
    }

    protocol::RunContext context()
    {
        return protocol::RunContext{
            settings, link, timer, view, abortCode, result, [this](const std::string &) { return freeSpace; }};
    }

    FakeClock clock;
    core::TransferSettings settings;
    MemoryLink link;
    core::TransferTimer timer;
    RecordingView view;
    std::atomic<std::uint8_t> abortCode{0};
    char result[100] = "untouched";
    std::uint64_t freeSpace = 1ULL << 40;
};

// What the PC wrote, one entry per write, decoded for assertions.
struct Written {
    enum class Kind { Control, Header, Data, Other } kind;
    std::uint8_t code = 0; // control code
    protocol::TerminalId id{};
    std::vector<std::uint8_t> body; // unstuffed body of a block (after the id, before ETX)
    bool crcOk = false;
};

Written decode(const std::vector<std::uint8_t> &wire);
std::vector<Written> decodeAll(const MemoryLink &link);
int countControls(const MemoryLink &link, std::uint8_t code);

} // namespace zumo::test
