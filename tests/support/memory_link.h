// MemoryLink: an in-memory Link for unit tests of the machines.
//
// Bytes the machine will read are queued with feed(); what it writes is
// collected in written(). A script hook runs after every write, so a test can
// answer the way a terminal would ("after the ENQ, answer ACK").
#pragma once

#include "link.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace zumo::test {

class MemoryLink final : public core::Link {
public:
    using OnWrite = std::function<void(MemoryLink &, const std::vector<std::uint8_t> &block)>;

    void feed(std::initializer_list<std::uint8_t> bytes) { m_in.insert(m_in.end(), bytes.begin(), bytes.end()); }
    void feed(const std::vector<std::uint8_t> &bytes) { m_in.insert(m_in.end(), bytes.begin(), bytes.end()); }
    void feedFaulty(std::uint8_t byte) { m_in.push_back(0xFF00 | byte); }
    void onWrite(OnWrite hook) { m_onWrite = std::move(hook); }

    const std::vector<std::vector<std::uint8_t>> &writes() const { return m_writes; }
    std::vector<std::uint8_t> written() const;
    std::size_t discardedInput() const { return m_discarded; }

    int bytesWaiting() override { return static_cast<int>(m_in.size()); }
    int readByte() override;
    int writeBlock(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutputIfClearToSend() override { }
    void waitReadable(std::chrono::milliseconds) override { }

private:
    std::deque<int> m_in;
    std::vector<std::vector<std::uint8_t>> m_writes;
    std::size_t m_discarded = 0;
    OnWrite m_onWrite;
};

} // namespace zumo::test
