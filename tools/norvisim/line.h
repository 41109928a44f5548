// The terminal's end of the serial line, with an optional line model.
//
// Every wait is one ppoll() on the descriptor with a time-out computed from an
// absolute deadline; SIGTERM and SIGINT are blocked outside ppoll(), so a stop
// request always ends the wait it arrives in and is never lost.
//
// Line model (--baud N): a character takes 10/N s. A byte from the PC may be
// acted on only at its arrival: max(time read, previous arrival) + 10/N.
// A byte the terminal writes leaves when the previous one has left and is
// handed to the descriptor once its line time is over.
//
// Faults (--corrupt, --drop, --insert) apply to each byte in both directions,
// drawn from one seeded generator so a run repeats.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace norvisim {

using Clock = std::chrono::steady_clock;

struct LineConfig {
    long baud = 0;
    double corrupt = 0;
    double drop = 0;
    double insert = 0;
    std::uint64_t seed = 0;
};

class Line {
public:
    // `fd` is used non-blocking; `slaveFd` (pty only, else -1) lets the line
    // tell whether the PC has read what was written.
    Line(int fd, int slaveFd, const LineConfig &config);

    // Next byte that arrives by `deadline`; nothing on time-out, stop
    // request or a line failure. A byte may be handed out before its
    // arrival so a block is parsed without one wake-up per byte: call
    // awaitArrival() before acting on what was read.
    std::optional<std::uint8_t> readByte(Clock::time_point deadline);
    void awaitArrival() { sleepUntil(m_takenArrival); }
    // When the read that brought the bytes handed out last took place: one
    // clock reading for all bytes of a read.
    Clock::time_point lastReadTime() const { return m_lastRead; }
    Clock::time_point lastTakenArrival() const { return m_takenArrival; }
    // The next write is a reply that may start on the line at `from` (the
    // answered byte's arrival plus think time) rather than when it is made.
    void replyFrom(Clock::time_point from) { m_replyFrom = from; }

    // Writes the bytes, paced by the line model; false on stop or failure.
    bool write(std::span<const std::uint8_t> bytes);

    // Waits until `until`, still taking bytes in so their arrival is exact.
    void sleepUntil(Clock::time_point until);

    // True while bytes written to a pty are still unread by the PC.
    bool peerHasUnread() const { return peerUnread() > 0; }
    // How many of them; 0 on a serial device.
    int peerUnread() const;

    // Gives the PC up to `most` to read what was written: closing a pty
    // master discards what its slave has not read, such as the last ACK.
    void letPeerRead(Clock::duration most);

    bool failed() const { return m_failed; }

    // Bytes seen on the wire so far: read from the PC (before the fault
    // model) and written to it (after it). The bench turns these into line
    // time.
    std::uint64_t bytesIn() const { return m_bytesIn; }
    std::uint64_t bytesOut() const { return m_bytesOut; }

    static bool stopRequested() { return s_stop != 0; }
    static void requestStop() { s_stop = 1; }
    // Blocks SIGTERM and SIGINT except inside the line's waits.
    static void installSignalHandling();

private:
    struct Arrival {
        std::uint8_t byte;
        Clock::time_point at;
    };

    // One wait on the descriptor until `deadline`; reads whatever came in.
    void pump(Clock::time_point deadline, bool wantWrite);
    void takeIn(std::span<const std::uint8_t> bytes, Clock::time_point seen);
    void takeByte(std::uint8_t byte, Clock::time_point seen);
    bool faulty() const { return m_config.corrupt > 0 || m_config.drop > 0 || m_config.insert > 0; }
    std::vector<std::uint8_t> applyFaults(std::span<const std::uint8_t> bytes);
    bool writeAll(std::span<const std::uint8_t> bytes);
    bool writePaced(std::span<const std::uint8_t> wire);

    int m_fd;
    int m_slaveFd;
    LineConfig m_config;
    Clock::duration m_charTime{};
    std::mt19937_64 m_random;
    std::uniform_real_distribution<double> m_chance{0.0, 1.0};
    std::deque<Arrival> m_in;
    Clock::time_point m_lastArrival{};
    Clock::time_point m_lastDeparture{};
    Clock::time_point m_takenArrival{}; // arrival of the last byte handed out
    Clock::time_point m_lastRead{};
    std::optional<Clock::time_point> m_replyFrom;
    bool m_failed = false;
    std::uint64_t m_bytesIn = 0;
    std::uint64_t m_bytesOut = 0;

    static volatile std::sig_atomic_t s_stop;
};

} // namespace norvisim
