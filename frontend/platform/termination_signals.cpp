/*
 * Turns termination signals into a Qt callback through a self-pipe. The handler writes the
 * signal's number into a non-blocking pipe, a socket notifier watches the read end, and
 * readSignals drains it from the event loop. The pipe ends and the saved previous actions are
 * file-level globals, so only the first instance installs; a later one stays uninstalled and its
 * destructor does nothing.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace dalvex {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe the handler writes into; -1 while no instance is installed.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
std::array<struct sigaction, kSignals.size()> g_previous{};

void onTerminationSignal(int signal)
{
    // write can change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a request: losing this byte loses nothing.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    if (g_writeEnd >= 0)
        return; // another instance owns the signals
    int fds[2];
    // Non-blocking so that a handler writing into a full pipe fails instead of hanging, and so
    // that the drain loop in readSignals ends on EAGAIN once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most system calls interrupted by these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    delete m_notifier; // before its descriptor goes
    m_notifier = nullptr;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int writeEnd = g_writeEnd;
    // The write end is marked as gone before it is closed, so a handler entered after this line
    // skips the write.
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(g_readEnd);
    g_readEnd = -1;
}

void TerminationSignals::readSignals()
{
    std::array<unsigned char, 16> bytes{};
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_readEnd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Only the last byte of the last read counts: SIGTERM followed by SIGINT before the drain
        // calls onSignal once, with SIGINT.
        last = bytes[static_cast<std::size_t>(n) - 1];
    }
    // last stays 0 when nothing was read, so a wake-up on an empty pipe calls nothing.
    if (last != 0 && m_onSignal)
        m_onSignal(last);
}

} // namespace dalvex
