// TermiosLink: a serial device or pseudo-terminal behind the Link interface.
//
// openPort() maps port n to a device (ZUMO_COM<n>, read at every open, else
// /dev/ttyS<n-1>; port 0 cannot be opened), opens it O_RDWR|O_NOCTTY with
// exclusive access (flock and TIOCEXCL: a second run, or any program that
// locks the device, is refused with 75), puts it in raw mode with the line
// settings of the run (speed, 8/7 data bits, parity, stop bits; no flow
// control; parity faults marked with PARMRK), raises DTR and RTS, asks the
// driver for low latency (low_latency.h; a refusal other than "not
// supported" fails the open with 75), and discards output (if
// clear-to-send) and input. Returns 0, 75 or 9; on a non-zero code nothing
// is left open. With 75, `openErrno` (when given)
// receives the errno of the step that failed (0 for port 0), so a caller can
// say why; otherwise 0.
//
// The descriptor stays non-blocking: reads take only what is there, and
// writeBlock waits in poll() until the whole block is handed over. A line
// that takes no byte for many seconds (longer than a full driver buffer
// needs at the run's speed) fails the block with -1 instead of hanging.
//
// Reading: one read() takes everything waiting; PARMRK marks are turned
// back into byte values (see MarkDecoder). Overruns are not marked by the
// line discipline; where the driver counts them, the first byte read after
// a new overrun comes flagged as faulty.
//
// A port that goes away (POLLHUP or POLLERR with nothing left to read; EIO,
// ENXIO or ENODEV from a read, write or modem query) counts as lost from
// then on: portLost() says so and the run ends at once.
//
// Closing (the destructor) gives output still queued the time it needs at
// the line's speed (bounded, only while it drains), then discards output if
// clear-to-send, puts the driver's latency flag back, and releases the lock
// and the descriptor.
#pragma once

#include "link.h"
#include "settings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <termios.h>
#include <vector>

namespace zumo::port {

std::string devicePathForPort(unsigned portNumber);

class TermiosLink;
int openPort(const core::TransferSettings &settings, std::unique_ptr<TermiosLink> &out, int *openErrno = nullptr);

class TermiosLink final : public core::Link {
public:
    ~TermiosLink() override;
    TermiosLink(const TermiosLink &) = delete;
    TermiosLink &operator=(const TermiosLink &) = delete;

    int bytesWaiting() override;
    int readByte() override;
    int writeBlock(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    void discardOutputIfClearToSend() override;
    void waitReadable(std::chrono::milliseconds most) override;
    bool portLost() const override;

    int fd() const;

    struct State; // the descriptor, the read buffer and the mark decoder
private:
    explicit TermiosLink(std::unique_ptr<State> state);
    friend int openPort(const core::TransferSettings &, std::unique_ptr<TermiosLink> &, int *);
    bool refill();
    void letOutputDrain();
    static int queryModem(State &s, int &lines);
    std::unique_ptr<State> m_state;
};

namespace detail {

// Flag arithmetic of the line settings. These only edit a termios struct;
// openPort applies the result once.

// Raw mode for a transfer line: no line editing, echo, signals or output
// processing; receiver on and modem lines ignored (CLOCAL|CREAD); no
// hardware or software flow control; parity checked (INPCK) and faults
// marked (PARMRK) instead of dropped or stripped; reads return at once.
void makeRaw(termios &t);
void setDataBits(termios &t, bool eightDataBits);
// 0 none, 1 odd, 2 even; false (t unchanged) for anything else.
bool setParity(termios &t, int parity);
void setStopBits(termios &t, bool twoStopBits);
// The termios constant for a rate it has one for (B9600 for 9600 ...);
// nothing for a rate termios lacks, such as 14400, and for 0 (hang up).
std::optional<speed_t> standardSpeed(std::uint32_t baud);
// All of the above from the run's settings except the speed. False when a
// setting has no termios form.
bool applyLineSettings(termios &t, const core::TransferSettings &settings);

// Turns the PARMRK stream back into byte values: 0xFF 0xFF is the data
// byte 0xFF, 0xFF 0x00 X is X received with a line fault (0xFF00 + X).
// A mark may be split across reads; the decoder carries the part seen.
// Any other byte after 0xFF cannot come from the line discipline; the 0xFF
// is then passed on as faulty and the byte decoded afresh.
class MarkDecoder {
public:
    void decode(std::span<const std::uint8_t> raw, std::vector<std::uint16_t> &out);
    void reset() { m_stage = Stage::Plain; }
    bool inMark() const { return m_stage != Stage::Plain; }

private:
    enum class Stage : std::uint8_t { Plain, AfterMark, AfterMarkZero };
    Stage m_stage = Stage::Plain;
};

} // namespace detail

} // namespace zumo::port
