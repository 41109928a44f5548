#include "line.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace norvisim {

volatile std::sig_atomic_t Line::s_stop = 0;

namespace {

sigset_t g_waitMask; // the mask inside ppoll(): stop signals let through

extern "C" void onStopSignal(int) { Line::requestStop(); }

timespec toTimespec(Clock::duration d)
{
    if (d < Clock::duration::zero())
        d = Clock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

} // namespace

void Line::installSignalHandling()
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, &g_waitMask);
    sigdelset(&g_waitMask, SIGTERM);
    sigdelset(&g_waitMask, SIGINT);
}

Line::Line(int fd, int slaveFd, const LineConfig &config)
    : m_fd(fd)
    , m_slaveFd(slaveFd)
    , m_config(config)
    , m_random(config.seed)
{
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    if (config.baud > 0) {
        // Timer slack would make every paced byte late by up to 50 us, a
        // good part of a character at 115200 bit/s.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    if (config.baud > 0)
        m_charTime =
            std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / config.baud));
}

void Line::pump(Clock::time_point deadline, bool wantWrite)
{
    if (s_stop || m_failed)
        return;
    pollfd p{m_fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    const timespec timeout = toTimespec(deadline - Clock::now());
    const int n = ppoll(&p, 1, &timeout, &g_waitMask);
    if (n < 0) {
        if (errno != EINTR)
            m_failed = true;
        return;
    }
    if (n == 0)
        return;
    if (p.revents & POLLIN) {
        std::array<std::uint8_t, 65536> buffer;
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got > 0) {
            m_bytesIn += static_cast<std::uint64_t>(got);
            m_lastRead = Clock::now();
            takeIn(std::span(buffer.data(), static_cast<std::size_t>(got)), m_lastRead);
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            m_failed = true;
    } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        m_failed = true;
    }
}

void Line::takeIn(std::span<const std::uint8_t> bytes, Clock::time_point seen)
{
    if (!faulty()) {
        for (const std::uint8_t b : bytes)
            takeByte(b, seen);
        return;
    }
    for (const std::uint8_t b : applyFaults(bytes))
        takeByte(b, seen);
}

void Line::takeByte(std::uint8_t byte, Clock::time_point seen)
{
    Clock::time_point at = seen;
    if (m_config.baud > 0) {
        at = std::max(seen, m_lastArrival) + m_charTime;
        m_lastArrival = at;
    }
    m_in.push_back({byte, at});
}

std::vector<std::uint8_t> Line::applyFaults(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + 8);
    for (std::uint8_t b : bytes) {
        if (m_config.drop > 0 && m_chance(m_random) < m_config.drop)
            continue;
        if (m_config.corrupt > 0 && m_chance(m_random) < m_config.corrupt)
            b = static_cast<std::uint8_t>(b ^ (1 + m_random() % 255)); // never itself
        out.push_back(b);
        if (m_config.insert > 0 && m_chance(m_random) < m_config.insert)
            out.push_back(static_cast<std::uint8_t>(m_random() & 0xFF));
    }
    return out;
}

std::optional<std::uint8_t> Line::readByte(Clock::time_point deadline)
{
    while (!s_stop && !m_failed) {
        if (!m_in.empty() && m_in.front().at <= deadline) {
            const Arrival a = m_in.front();
            m_in.pop_front();
            m_takenArrival = a.at;
            return a.byte;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        pump(deadline, false);
    }
    return std::nullopt;
}

void Line::sleepUntil(Clock::time_point until)
{
    // The longer a sleep, the later it ends (in a VM, from about 20 us after
    // a 0.1 ms sleep to about 100 us after a few milliseconds). With the line
    // model the sleep ends just short of `until` first and then sleeps the
    // rest, so paced bytes are handed over closer to their time.
    constexpr Clock::duration kLastStretch = std::chrono::microseconds(100);
    if (m_config.baud > 0) {
        const Clock::time_point nearly = until - kLastStretch;
        while (!s_stop && !m_failed && Clock::now() < nearly - kLastStretch / 2)
            pump(nearly, false);
    }
    while (!s_stop && !m_failed && Clock::now() < until)
        pump(until, false);
}

bool Line::writeAll(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (s_stop || m_failed)
            return false;
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            m_bytesOut += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            m_failed = true;
            return false;
        }
        // The PC is not reading: wait for room, taking its bytes in meanwhile.
        pump(Clock::now() + std::chrono::milliseconds(100), true);
    }
    return true;
}

bool Line::write(std::span<const std::uint8_t> bytes)
{
    if (!faulty())
        return writePaced(bytes);
    const std::vector<std::uint8_t> wire = applyFaults(bytes);
    return writePaced(wire);
}

bool Line::writePaced(std::span<const std::uint8_t> wire)
{
    if (m_config.baud <= 0)
        return writeAll(wire);

    // Each byte leaves when the previous one has left. Like a receiving
    // UART with a 16-byte FIFO, bytes are handed over in pieces of at most
    // 16, each when its last byte's line time has passed: the far end never
    // sees a byte early, and a short reply costs one wake-up, not one a byte.
    constexpr std::size_t kFifo = 16;
    constexpr Clock::duration kMostCredit = std::chrono::milliseconds(1);
    const Clock::time_point now = Clock::now();
    Clock::time_point start = now;
    if (m_replyFrom) {
        // Credit at most a millisecond of our own latency; an old arrival
        // (a reply to silence) starts now.
        start = std::clamp(*m_replyFrom, now - kMostCredit, now);
        m_replyFrom.reset();
    }
    // Byte i (from 0) is due at first + (i + 1) character times.
    const Clock::time_point first = std::max(start, m_lastDeparture);
    const auto dueAfter = [&](std::size_t count) { return first + static_cast<Clock::rep>(count) * m_charTime; };
    m_lastDeparture = dueAfter(wire.size());
    std::size_t sent = 0;
    while (sent < wire.size()) {
        const std::size_t end = std::min(sent + kFifo, wire.size());
        const Clock::time_point due = dueAfter(end);
        sleepUntil(due);
        if (s_stop || m_failed)
            return false;
        if (!writeAll(wire.subspan(sent, end - sent)))
            return false;
        sent = end;
    }
    return true;
}

int Line::peerUnread() const
{
    if (m_slaveFd < 0)
        return 0;
    int waiting = 0;
    return ioctl(m_slaveFd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

} // namespace norvisim

namespace norvisim {

void Line::letPeerRead(Clock::duration most)
{
    // The kernel offers no wake-up for "the slave has read its input", so
    // look again every 10 ms. Bytes just written may still be on their way
    // into the slave's queue, where the count does not see them yet: give
    // them a moment first.
    if (m_slaveFd < 0)
        return;
    const Clock::time_point deadline = Clock::now() + most;
    sleepUntil(Clock::now() + std::chrono::milliseconds(50));
    while (peerHasUnread() && !s_stop && Clock::now() < deadline)
        sleepUntil(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
}

} // namespace norvisim
