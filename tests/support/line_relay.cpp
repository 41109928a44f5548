/*
 * Relays bytes between a terminal's link and a new pseudo-terminal whose slave device the PC
 * opens. The constructor opens both ends, makes them raw and starts a thread in run(), which polls
 * the PC master, the terminal link and the stop pipe. Each pass reads up to 4096 bytes and passes
 * them across with writeAll, showing terminal bytes to the beforePc hook first. The destructor
 * writes one byte into the stop pipe, joins the thread, then closes every descriptor.
 */
#include "line_relay.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace zumo::test {

namespace {

// Raw mode turns off echo, line editing and byte translation, so each byte crosses the relay
// unchanged.
void makeRaw(int fd)
{
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

// Writes all of `bytes` to `fd`, waiting while it is full; false when the
// other side is gone.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Nothing written, EAGAIN or EINTR: wait until the descriptor can take more, then retry
        // the rest.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
    }
    return true;
}

} // namespace

LineRelay::LineRelay(const std::filesystem::path &terminalLink, Hook beforePc)
    : m_beforePc(std::move(beforePc))
{
    m_terminal = ::open(terminalLink.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_pc = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || m_pc < 0 || ::grantpt(m_pc) != 0 || ::unlockpt(m_pc) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0) {
        for (int fd : {m_terminal, m_pc})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error("cannot set up the line relay to " + terminalLink.string());
    }
    char name[128] = {};
    ::ptsname_r(m_pc, name, sizeof name);
    m_pcDevice = name;
    // Held open for the relay's life, so the master never reports a hang-up
    // while the PC's end is closed.
    m_pcHeld = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    makeRaw(m_pcHeld);
    makeRaw(m_terminal);
    ::fcntl(m_pc, F_SETFL, ::fcntl(m_pc, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

LineRelay::~LineRelay()
{
    // Any byte on the stop pipe wakes run()'s poll and ends its loop, so the join cannot hang.
    const char stop = 0;
    (void)!::write(m_stop[1], &stop, 1);
    m_thread.join();
    for (int fd : {m_terminal, m_pc, m_pcHeld, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

void LineRelay::run()
{
    char buffer[4096];
    for (;;) {
        pollfd fds[3] = {{m_pc, POLLIN, 0}, {m_terminal, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        // Stop is checked before data, so bytes pending at shutdown are dropped.
        if (fds[2].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(m_pc, buffer, sizeof buffer);
            if (got > 0 && !writeAll(m_terminal, {buffer, static_cast<std::size_t>(got)}))
                return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t got = ::read(m_terminal, buffer, sizeof buffer);
            if (got > 0) {
                const std::string_view bytes(buffer, static_cast<std::size_t>(got));
                if (m_beforePc)
                    m_beforePc(bytes);
                if (!writeAll(m_pc, bytes))
                    return;
            }
        }
    }
}

} // namespace zumo::test
