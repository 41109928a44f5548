/*
 * Plays the PC side of a serial-style link for tests. The constructor opens the path non-blocking
 * in raw mode, and write retries until every byte is taken or five seconds pass. All reads go
 * through readByte, which refills the m_pending queue in chunks of up to 4096 bytes. read and
 * readBlock each fix one deadline that bounds the whole call, and bytes left queued are kept for
 * the next call.
 */
#include "pc_port.h"

#include "frame.h"

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace zumo::test {

using namespace zumo::protocol;
using Clock = std::chrono::steady_clock;

PcPort::PcPort(const std::filesystem::path &link)
{
    // O_NONBLOCK keeps open, read and write from hanging, since every wait is done with poll, and
    // O_NOCTTY keeps the link from becoming the controlling terminal.
    m_fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + link.string());
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    tcsetattr(m_fd, TCSANOW, &t);
}

PcPort::~PcPort() { ::close(m_fd); }

void PcPort::write(const Bytes &bytes)
{
    std::size_t done = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (done < bytes.size() && Clock::now() < deadline) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{m_fd, POLLOUT, 0};
        poll(&p, 1, 100);
    }
    if (done < bytes.size())
        throw std::runtime_error("write to the link did not finish");
}

std::optional<std::uint8_t> PcPort::readByte(Clock::time_point deadline)
{
    // Queued bytes are returned even after the deadline has passed, because the clock is only
    // checked while the queue is empty.
    while (m_pending.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            m_pending.insert(m_pending.end(), buffer, buffer + n);
    }
    const std::uint8_t b = m_pending.front();
    m_pending.pop_front();
    return b;
}

Bytes PcPort::read(std::size_t n, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    Bytes out;
    while (out.size() < n) {
        const std::optional<std::uint8_t> b = readByte(deadline);
        if (!b)
            break;
        out.push_back(*b);
    }
    return out;
}

std::optional<WireBlock> PcPort::readBlock(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    WireBlock block;
    bool dle = false;
    // dle is true only after an odd run of DLEs, so DLE DLE SOH is a doubled data DLE followed by
    // a plain SOH, and it does not open a block.
    while (!block.kind) { // find DLE SOH|STX
        const std::optional<std::uint8_t> b = readByte(deadline);
        if (!b)
            return std::nullopt;
        if (dle && (*b == SOH || *b == STX))
            block.kind = *b;
        dle = *b == DLE && !dle;
    }
    for (;;) {
        std::optional<std::uint8_t> b = readByte(deadline);
        if (!b)
            return std::nullopt;
        if (*b != DLE) {
            block.text.push_back(*b);
            continue;
        }
        // The byte after a DLE is stored and the DLE dropped, so DLE DLE yields one DLE and DLE
        // ETX stores ETX and ends the text.
        b = readByte(deadline);
        if (!b)
            return std::nullopt;
        block.text.push_back(*b);
        if (*b == ETX) {
            // The two check bytes are taken raw, without undoubling, within whatever is left of
            // the same deadline.
            const Bytes check = read(2, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (check.size() != 2)
                return std::nullopt;
            block.text.insert(block.text.end(), check.begin(), check.end());
            return block;
        }
    }
}

} // namespace zumo::test
