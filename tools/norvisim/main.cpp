// norvisim: plays the handheld terminal's side of the block protocol on a
// serial device or on a pseudo-terminal that the PC opens as its port.
#include "line.h"
#include "options.h"
#include "terminal.h"
#include "trace.h"
#include "wire_parser.h"

#include "frame.h"

#include "zumo/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace norvisim;

struct Endpoint {
    int fd = -1;
    int slaveFd = -1;       // pty: held open so the PC closing its end never hangs up
    std::string devicePath; // what "ready" reports
    std::string linkPath;   // pty: the symlink to remove on exit
};

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

speed_t speedConstant(long speed)
{
    switch (speed) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

bool openPty(const std::string &path, Endpoint &ep, std::string &error)
{
    ep.fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (ep.fd < 0 || grantpt(ep.fd) != 0 || unlockpt(ep.fd) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char *slave = ptsname(ep.fd);
    if (!slave) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    ep.devicePath = slave;
    ep.slaveFd = open(slave, O_RDWR | O_NOCTTY);
    if (ep.slaveFd < 0) {
        error = std::string("cannot open ") + slave + ": " + std::strerror(errno);
        return false;
    }
    makeRaw(ep.slaveFd);
    makeRaw(ep.fd);

    struct stat st { };
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        unlink(path.c_str()); // left over from an earlier run
    }
    if (symlink(slave, path.c_str()) != 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    ep.linkPath = path;
    return true;
}

bool openDevice(const std::string &device, long speed, Endpoint &ep, std::string &error)
{
    const speed_t constant = speedConstant(speed);
    if (constant == B0) {
        error = "unsupported speed " + std::to_string(speed);
        return false;
    }
    ep.fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (ep.fd < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (tcgetattr(ep.fd, &t) != 0) {
        error = device + " is not a serial device";
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | CS8;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    cfsetispeed(&t, constant);
    cfsetospeed(&t, constant);
    if (tcsetattr(ep.fd, TCSANOW, &t) != 0) {
        error = "cannot set up " + device + ": " + std::strerror(errno);
        return false;
    }
    ep.devicePath = device;
    return true;
}

void cleanup(Endpoint &ep)
{
    if (!ep.linkPath.empty())
        unlink(ep.linkPath.c_str());
    // No flush before closing: on a pty it would throw away the last reply
    // the PC has not read yet. The kernel keeps what is queued.
    if (ep.slaveFd >= 0)
        close(ep.slaveFd);
    if (ep.fd >= 0)
        close(ep.fd);
}

// Waits for "WAKE" among the bytes from the PC and answers once; false when
// the line stayed quiet for the time-out, failed or a stop came.
bool answerWake(Line &line, Trace &trace, const Options &options)
{
    const std::string wake = "WAKE";
    const std::string &answer = *options.wakeAnswer;
    std::string last;
    for (;;) {
        const std::optional<std::uint8_t> byte =
            line.readByte(Clock::now() + std::chrono::seconds(options.timeoutSeconds));
        if (!byte)
            return false;
        last.push_back(static_cast<char>(*byte));
        if (last.size() > wake.size())
            last.erase(0, last.size() - wake.size());
        if (last == wake) {
            line.awaitArrival();
            trace.line("rx WAKE");
            trace.line("tx WAKE-ANSWER " + answer);
            return line.write(std::span(reinterpret_cast<const std::uint8_t *>(answer.data()), answer.size()));
        }
    }
}

// Keeps the line busy until the PC gives up with EOT (see --chatter); false
// when the line failed, a stop came, or the PC stayed silent for the
// time-out.
bool chatter(Line &line, Trace &trace, const Options &options)
{
    const long ms = *options.chatterMs;
    // A flood is topped up whenever the PC has less than this unread, so a
    // byte is always waiting for it.
    constexpr int kFloodChunk = 1024;
    const std::vector<std::uint8_t> burst =
        ms == 0 ? std::vector<std::uint8_t>(kFloodChunk, 'A') : std::vector<std::uint8_t>{zumo::protocol::DLE, 'A'};
    const auto period = std::chrono::milliseconds(ms == 0 ? 2 : ms);
    const auto timeout = std::chrono::seconds(options.timeoutSeconds);
    trace.line("tx CHATTER " + std::to_string(ms));
    WireParser parser;
    Clock::time_point lastByte = Clock::now();
    for (;;) {
        if ((ms != 0 || line.peerUnread() < kFloodChunk) && !line.write(burst))
            return false;
        const Clock::time_point next = Clock::now() + period;
        while (const std::optional<std::uint8_t> byte = line.readByte(next)) {
            lastByte = Clock::now();
            const std::optional<Message> m = parser.feed(*byte);
            if (m && m->kind == Message::Kind::Control && m->code == zumo::protocol::EOT) {
                trace.line("rx EOT " + hexId(m->id));
                return true;
            }
        }
        if (Line::stopRequested() || line.failed() || Clock::now() - lastByte > timeout)
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const ParseResult parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    const Options &options = parsed.options;
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("norvisim " ZUMO_VERSION);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "norvisim: %s\n%s", parsed.error.c_str(), usageText());
        return 2;
    }

    SendFile sendFile;
    if (options.role == Role::Send) {
        if (const std::string error = prepareSendFile(options, sendFile); !error.empty()) {
            std::fprintf(stderr, "norvisim: %s\n", error.c_str());
            return 2;
        }
    } else if (options.role == Role::Receive && !std::filesystem::is_directory(options.receiveDir)) {
        std::fprintf(stderr, "norvisim: %s is not a directory\n", options.receiveDir.c_str());
        return 2;
    }

    Trace trace(options.traceFile);
    if (!trace.ok()) {
        std::fprintf(stderr, "norvisim: cannot open the trace file %s\n", options.traceFile.c_str());
        return 2;
    }

    Line::installSignalHandling();
    Endpoint ep;
    std::string error;
    const bool opened = options.linkPath.empty() ? openDevice(options.device, options.speed, ep, error)
                                                 : openPty(options.linkPath, ep, error);
    if (!opened) {
        std::fprintf(stderr, "norvisim: %s\n", error.c_str());
        cleanup(ep);
        return 1;
    }

    std::printf("ready %s\n", ep.devicePath.c_str());
    std::fflush(stdout);

    Line line(ep.fd, ep.slaveFd, LineConfig{options.baud, options.corrupt, options.drop, options.insert, options.seed});
    Terminal terminal(options, line, trace);
    bool allOk = true;
    if (options.wakeAnswer) {
        allOk = answerWake(line, trace, options);
        std::printf(allOk ? "wake answered\n" : "wake failed\n");
        std::fflush(stdout);
    }
    if (allOk && options.chatterMs) {
        allOk = chatter(line, trace, options);
        std::printf(allOk ? "chatter ended eot\n" : "chatter failed\n");
        std::fflush(stdout);
    }
    // With --transfers 0 a failed transfer does not end the service.
    const bool lineReady = allOk;
    for (long n = 0; lineReady && (allOk || options.transfers == 0) && options.role != Role::None &&
         (options.transfers == 0 || n < options.transfers);
         ++n) {
        const Outcome outcome = options.role == Role::Send ? terminal.sendOne(sendFile) : terminal.receiveOne();
        if (outcome.started) {
            if (outcome.ok) {
                std::printf("done ok %s %ld\n", outcome.name.c_str(), outcome.records);
            } else {
                std::printf("done failed %s\n", outcome.reason.c_str());
                allOk = false;
            }
            std::fflush(stdout);
        }
        if (Line::stopRequested() || line.failed())
            break;
    }
    // The PC waits half a second for each reply before it repeats its EOT.
    if (allOk && options.role == Role::Receive && !Line::stopRequested())
        terminal.answerRepeatedEot(std::chrono::milliseconds(1200));
    line.letPeerRead(std::chrono::seconds(2));
    trace.line("line in " + std::to_string(line.bytesIn()) + " out " + std::to_string(line.bytesOut()));
    cleanup(ep);
    return allOk ? 0 : 1;
}
