#include "termios_link.h"

#include "low_latency.h"
#include "result.h"
#include "speed_termios2.h"

#include "zumo/retry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zumo::port {

using core::Er_COMOPEN;
using core::Er_NOERROR;
using core::Er_OPTION;

namespace detail {

void makeRaw(termios &t)
{
    t.c_iflag &= ~static_cast<tcflag_t>(
        IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL | IUTF8);
    // A break also arrives marked, as a faulty 0x00, instead of a signal.
    t.c_iflag |= INPCK | PARMRK;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(
        ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ISIG | IEXTEN | NOFLSH | TOSTOP);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void setDataBits(termios &t, bool eightDataBits)
{
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    t.c_cflag |= eightDataBits ? CS8 : CS7;
}

bool setParity(termios &t, int parity)
{
    tcflag_t bits = 0;
    switch (parity) {
    case 0: break;
    case 1: bits = PARENB | PARODD; break;
    case 2: bits = PARENB; break;
    default: return false;
    }
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    t.c_cflag |= bits;
    return true;
}

void setStopBits(termios &t, bool twoStopBits)
{
    if (twoStopBits)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
}

std::optional<speed_t> standardSpeed(std::uint32_t baud)
{
    struct Rate {
        std::uint32_t baud;
        speed_t constant;
    };
    static constexpr Rate kRates[] = {
        {50, B50},
        {75, B75},
        {110, B110},
        {134, B134},
        {150, B150},
        {200, B200},
        {300, B300},
        {600, B600},
        {1200, B1200},
        {1800, B1800},
        {2400, B2400},
        {4800, B4800},
        {9600, B9600},
        {19200, B19200},
        {38400, B38400},
        {57600, B57600},
        {115200, B115200},
        {230400, B230400},
        {460800, B460800},
        {500000, B500000},
        {576000, B576000},
        {921600, B921600},
        {1000000, B1000000},
        {1152000, B1152000},
        {1500000, B1500000},
        {2000000, B2000000},
        {2500000, B2500000},
        {3000000, B3000000},
        {3500000, B3500000},
        {4000000, B4000000},
    };
    for (const Rate &r : kRates)
        if (r.baud == baud)
            return r.constant;
    return std::nullopt;
}

bool applyLineSettings(termios &t, const core::TransferSettings &settings)
{
    termios edited = t;
    makeRaw(edited);
    setDataBits(edited, settings.eightDataBits);
    if (!setParity(edited, settings.parity))
        return false;
    setStopBits(edited, settings.twoStopBits);
    t = edited;
    return true;
}

void MarkDecoder::decode(std::span<const std::uint8_t> raw, std::vector<std::uint16_t> &out)
{
    for (const std::uint8_t b : raw) {
        switch (m_stage) {
        case Stage::Plain:
            if (b == 0xFF)
                m_stage = Stage::AfterMark;
            else
                out.push_back(b);
            break;
        case Stage::AfterMark:
            if (b == 0xFF) {
                out.push_back(0xFF);
                m_stage = Stage::Plain;
            } else if (b == 0x00) {
                m_stage = Stage::AfterMarkZero;
            } else {
                out.push_back(0xFFFF); // a lone mark: no byte to vouch for
                out.push_back(b);
                m_stage = Stage::Plain;
            }
            break;
        case Stage::AfterMarkZero:
            out.push_back(static_cast<std::uint16_t>(0xFF00 | b));
            m_stage = Stage::Plain;
            break;
        }
    }
}

} // namespace detail

namespace {

// One read takes everything the driver holds, up to this much.
constexpr std::size_t kReadChunk = 4096;

// A write that makes no progress for this long (plus the time the line
// needs to drain a full driver buffer) has a stuck line: the block is
// given up rather than the engine hanging for ever.
constexpr int kWriteStallMs = 10000;

// Closing waits for queued output at most this many times, each the time
// the queue needs at the line's speed plus this slack.
constexpr int kDrainLooks = 4;
constexpr std::uint64_t kDrainSlackMs = 20;

int writeStallLimitMs(std::uint32_t baud)
{
    const std::uint64_t drainMs = baud == 0 ? 0 : 2ull * kReadChunk * 11 * 1000 / baud;
    return static_cast<int>(std::min<std::uint64_t>(kWriteStallMs + drainMs, INT_MAX));
}

bool unsupportedRequest(int error) { return error == ENOTTY || error == EINVAL; }

// What a device answers once it is gone: a hung-up line (a pulled USB
// adapter, a pseudo-terminal whose other end closed) fails with EIO, a
// removed device with ENXIO or ENODEV.
bool portGoneError(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE; }

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

enum class Writable : std::uint8_t { Yes, Stalled, Gone };

// Waits until `fd` takes more output, at most the stall limit.
Writable waitWritable(int fd, int limitMs)
{
    pollfd p{fd, POLLOUT, 0};
    const int rc = retryOnInterrupt([&] { return ::poll(&p, 1, limitMs); });
    if (rc > 0 && (p.revents & kGoneEvents) != 0)
        return Writable::Gone;
    return rc > 0 && (p.revents & POLLOUT) != 0 ? Writable::Yes : Writable::Stalled;
}

} // namespace

struct TermiosLink::State {
    int fd = -1;
    std::uint32_t baud = 0;
    std::array<std::uint8_t, kReadChunk> raw{};
    std::vector<std::uint16_t> decoded; // values ready for readByte
    std::size_t next = 0;               // first unread in `decoded`
    detail::MarkDecoder decoder;
    // Overruns are not marked in the stream; the driver's counter shows them.
    std::optional<std::uint64_t> overruns;
    bool overrunPending = false;
    // The last wait timed out with nothing to read: the next look needs no
    // read() of its own, so an idle turn of a wait costs one poll().
    bool quiet = false;
    // The port answered the modem-status query "not supported" (a pty): it
    // will not answer otherwise within the run, so it is not asked again.
    bool noModemStatus = false;
    // The port went away (hung up, removed): nothing passes any more.
    bool lost = false;
    LowLatencyRequest latency;
};

std::string devicePathForPort(unsigned portNumber)
{
    if (portNumber == 0)
        return {};
    const std::string variable = "ZUMO_COM" + std::to_string(portNumber);
    if (const char *mapped = std::getenv(variable.c_str()); mapped != nullptr && *mapped != '\0')
        return mapped;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

namespace {

// Line settings, modem lines and the first purge. 0 or 9.
int configure(int fd, const core::TransferSettings &settings)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return Er_OPTION;
    if (!detail::applyLineSettings(t, settings))
        return Er_OPTION;
    const std::optional<speed_t> standard = detail::standardSpeed(settings.baudRate);
    if (standard && (::cfsetispeed(&t, *standard) != 0 || ::cfsetospeed(&t, *standard) != 0))
        return Er_OPTION;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return Er_OPTION;

    // tcsetattr succeeds when any part was taken; make sure the parts the
    // transfer depends on were. (A pseudo-terminal keeps its own character
    // size and parity, which do not matter there.)
    termios back{};
    if (::tcgetattr(fd, &back) != 0)
        return Er_OPTION;
    constexpr tcflag_t kInputBits = INPCK | PARMRK | IGNPAR | ISTRIP | IXON | IXOFF | IXANY;
    if ((back.c_iflag & kInputBits) != (t.c_iflag & kInputBits) || (back.c_lflag & ICANON) != 0 ||
        (back.c_cflag & CRTSCTS) != 0)
        return Er_OPTION;
    if (standard && ::cfgetospeed(&back) != *standard)
        return Er_OPTION;
    if (!standard && !setOtherSpeed(fd, settings.baudRate))
        return Er_OPTION;

    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctlRetry(fd, TIOCMBIS, &lines) != 0 && !unsupportedRequest(errno))
        return Er_OPTION;
    return Er_NOERROR;
}

} // namespace

int openPort(const core::TransferSettings &settings, std::unique_ptr<TermiosLink> &out, int *openErrno)
{
    out.reset();
    int ignored = 0;
    int &err = openErrno != nullptr ? *openErrno : ignored;
    err = 0;
    if (settings.portNumber == 0)
        return Er_COMOPEN;
    const std::string path = devicePathForPort(settings.portNumber);

    // Non-blocking, so a modem line without carrier cannot hang the open.
    const int fd = retryOnInterrupt([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd == -1) {
        err = errno;
        return Er_COMOPEN;
    }
    // flock refuses a second run even for root, whom TIOCEXCL lets through.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctlRetry(fd, TIOCEXCL) != 0) {
        err = errno;
        ::close(fd); // releases the flock as well
        return Er_COMOPEN;
    }

    auto state = std::make_unique<TermiosLink::State>();
    state->fd = fd;
    state->baud = settings.baudRate;
    state->decoded.reserve(kReadChunk);
    state->overruns = overrunCount(fd);
    // From here the link owns the descriptor: any early return closes it.
    std::unique_ptr<TermiosLink> link(new TermiosLink(std::move(state)));

    if (const int rc = configure(fd, settings); rc != Er_NOERROR)
        return rc;
    link->m_state->latency = requestLowLatency(fd);
    if (link->m_state->latency.error != 0) {
        err = link->m_state->latency.error;
        return Er_COMOPEN;
    }
    link->discardOutputIfClearToSend();
    link->discardInput();
    out = std::move(link);
    return Er_NOERROR;
}

TermiosLink::TermiosLink(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

// The last bytes of a run (the closing EOT or ACK) may still wait in the
// driver when the port is closed. Before the close discards the output
// queue they get the time they need at the run's speed, waited in one
// sleep per look and only while the queue shrinks, so just a stuck line
// loses them and the close stays bounded.
void TermiosLink::letOutputDrain()
{
    State &s = *m_state;
    int lines = 0;
    if (s.lost || queryModem(s, lines) != 0 || (lines & TIOCM_CTS) == 0)
        return; // nothing will be discarded
    const std::uint64_t baud = s.baud == 0 ? 300 : s.baud;
    int queued = 0;
    int before = INT_MAX;
    for (int looks = 0; looks < kDrainLooks; ++looks) {
        if (ioctlRetry(s.fd, TIOCOUTQ, &queued) != 0 || queued <= 0 || queued >= before)
            return;
        before = queued;
        const std::uint64_t ms = static_cast<std::uint64_t>(queued) * 11 * 1000 / baud + kDrainSlackMs;
        ::poll(nullptr, 0, static_cast<int>(std::min<std::uint64_t>(ms, kWriteStallMs)));
    }
}

TermiosLink::~TermiosLink()
{
    const int fd = m_state->fd;
    letOutputDrain();
    discardOutputIfClearToSend();
    restoreLatency(fd, m_state->latency);
    // The exclusive flag can outlive this descriptor (a pty's tty lives on
    // while its master is open), so clear it before letting go.
    ioctlRetry(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

int TermiosLink::fd() const { return m_state->fd; }

// Takes everything the driver holds into the decoded buffer, which must be
// used up. False when nothing could be decoded (nothing there, the rest of
// a mark still to come, or a read fault).
bool TermiosLink::refill()
{
    State &s = *m_state;
    s.decoded.clear();
    s.next = 0;
    for (;;) {
        const ssize_t n = ::read(s.fd, s.raw.data(), s.raw.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && portGoneError(errno))
            s.lost = true;
        if (n <= 0)
            break; // nothing there; a hang-up also shows in waitReadable
        s.decoder.decode(std::span(s.raw.data(), static_cast<std::size_t>(n)), s.decoded);
        if (s.overruns) {
            const std::optional<std::uint64_t> now = overrunCount(s.fd);
            if (now && *now != *s.overruns)
                s.overrunPending = true;
            s.overruns = now;
        }
        if (!s.decoded.empty())
            break;
        // Only the first part of a mark came: its rest normally follows at once.
    }
    if (s.decoded.empty())
        return false;
    if (s.overrunPending) {
        s.decoded.front() |= 0xFF00;
        s.overrunPending = false;
    }
    return true;
}

int TermiosLink::bytesWaiting()
{
    State &s = *m_state;
    if (s.quiet) {
        s.quiet = false;
        return static_cast<int>(s.decoded.size() - s.next);
    }
    if (s.next == s.decoded.size())
        refill();
    return static_cast<int>(s.decoded.size() - s.next);
}

int TermiosLink::readByte()
{
    State &s = *m_state;
    if (s.next == s.decoded.size() && !refill())
        return -1;
    return s.decoded[s.next++];
}

// The modem-status query: 0 with `lines` set, 1 when the port has no modem
// lines (a pty; asked only once a run, the answer cannot change), -1 when
// the query failed.
int TermiosLink::queryModem(State &s, int &lines)
{
    lines = 0;
    if (s.noModemStatus)
        return 1;
    if (ioctlRetry(s.fd, TIOCMGET, &lines) == 0)
        return 0;
    if (portGoneError(errno))
        s.lost = true;
    if (!unsupportedRequest(errno))
        return -1;
    s.noModemStatus = true;
    return 1;
}

int TermiosLink::writeBlock(std::span<const std::uint8_t> bytes)
{
    State &s = *m_state;
    discardInput();

    int lines = 0;
    if (queryModem(s, lines) < 0)
        return -1;

    const int stallMs = writeStallLimitMs(s.baud);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(s.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Writable w = waitWritable(s.fd, stallMs);
            if (w == Writable::Gone)
                s.lost = true;
            if (w != Writable::Yes)
                return -1;
        } else {
            if (n < 0 && portGoneError(errno))
                s.lost = true;
            return -1;
        }
    }
    // The reply cannot be there yet: the next look for bytes starts with the
    // wait instead of a read() that finds nothing.
    s.quiet = true;
    return static_cast<int>(std::min<std::size_t>(done, INT_MAX));
}

void TermiosLink::discardInput()
{
    State &s = *m_state;
    ::tcflush(s.fd, TCIFLUSH);
    s.decoded.clear();
    s.next = 0;
    s.decoder.reset();
    s.overrunPending = false;
    s.quiet = false;
    if (s.overruns) // overruns among the dropped bytes mark nothing later
        s.overruns = overrunCount(s.fd);
}

void TermiosLink::discardOutputIfClearToSend()
{
    // Never without a good answer: on a pty the query fails, and flushing
    // there would drop bytes the far end has not read yet.
    int lines = 0;
    if (queryModem(*m_state, lines) == 0 && (lines & TIOCM_CTS) != 0)
        ::tcflush(m_state->fd, TCOFLUSH);
}

void TermiosLink::waitReadable(std::chrono::milliseconds most)
{
    State &s = *m_state;
    if (s.next < s.decoded.size())
        return;
    const int limitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(most.count(), 0, INT_MAX));
    pollfd p{s.fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, limitMs);
    s.quiet = rc == 0;
    // A line that is gone (far end closed, adapter pulled) polls ready at
    // once for ever and reads nothing: what it still held is taken, then
    // the port counts as lost.
    if (rc > 0 && (p.revents & kGoneEvents) != 0 && !refill())
        s.lost = true;
}

bool TermiosLink::portLost() const { return m_state->lost; }

} // namespace zumo::port
