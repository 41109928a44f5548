/*
 * Backs the test link with a queue of fed input and a list of written blocks.
 */
#include "memory_link.h"

namespace zumo::test {

std::vector<std::uint8_t> MemoryLink::written() const
{
    std::vector<std::uint8_t> all;
    for (const auto &w : m_writes)
        all.insert(all.end(), w.begin(), w.end());
    return all;
}

int MemoryLink::readByte()
{
    // -1 when empty; a faulty byte comes out as 0xFF00 | byte, outside 0 to 255.
    if (m_in.empty())
        return -1;
    const int v = m_in.front();
    m_in.pop_front();
    return v;
}

int MemoryLink::writeBlock(std::span<const std::uint8_t> bytes)
{
    // Unread input is dropped and counted before each write, so the onWrite hook may feed the
    // answer to this block.
    discardInput();
    m_writes.emplace_back(bytes.begin(), bytes.end());
    if (m_onWrite)
        m_onWrite(*this, m_writes.back());
    return static_cast<int>(bytes.size());
}

void MemoryLink::discardInput()
{
    m_discarded += m_in.size();
    m_in.clear();
}

} // namespace zumo::test
