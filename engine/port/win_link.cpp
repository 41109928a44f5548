/*
 * Wraps a Windows COM port handle as a byte link. openWinLink opens the handle, sizes the driver
 * queues, empties them, sets the line and the write time-outs, and only then hands the WinLink
 * out. Every method works on one State: the handle, a buffer of bytes already read from the driver
 * with a cursor into it, line error bits gathered from ClearCommError, and a flag set once an
 * error shows the device is gone. readByte and waitReadable fill the buffer, and bytesWaiting and
 * readByte use it up before asking the driver again. Once the gone flag is set, reads from the
 * driver and writes fail at once.
 */
#include "win_link.h"

#include "result.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace zumo::port {

namespace {

constexpr DWORD kInputQueue = 1584;
constexpr DWORD kOutputQueue = 792;
// Size of the stack buffer readByte reads into, so one ReadFile takes at most this many bytes.
constexpr std::size_t kTakeAtOnce = 512;
// A read time-out of MAXDWORD interval and nothing else returns at once
// with what the driver holds; this value marks that mode as set.
constexpr DWORD kTakeWhatIsThere = MAXDWORD;
// Longer than the slowest line needs for a full output queue, so only a
// line that takes nothing (flow stopped, device stuck) runs into it.
constexpr DWORD kWriteSlackMs = 5000;

} // namespace

// Sorts Win32 error codes: the listed ones make noteFailure set State::gone, and any other error
// leaves the link usable.
bool detail::isDeviceGoneError(unsigned long error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED: return true;
    default: return false;
    }
}

// Port 3 gives "COM3"; openWinLink puts "\\.\" in front of it to open the device.
std::string comPortName(unsigned portNumber) { return "COM" + std::to_string(portNumber); }

struct WinLink::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::vector<std::uint8_t> taken; // read from the driver, not yet handed out
    // Index of the next byte in taken to hand out, so taken.size() - next bytes are held back.
    std::size_t next = 0;
    // Error bits ORed together from every ClearCommError call until handOut uses them up on the
    // next byte.
    DWORD lineErrors = 0;
    // Set once and never cleared.
    bool gone = false;
    DWORD readTimeout = 0; // the read time-out set on the port now
    // Kept whole because SetCommTimeouts always sends the full struct, so changing the read
    // time-out keeps the write time-outs openWinLink set.
    COMMTIMEOUTS timeouts{};

    std::size_t heldBack() const { return taken.size() - next; }

    void noteFailure(DWORD error)
    {
        // Only a device-gone error changes state; other failures are left to the caller's own
        // return value.
        if (gone || !detail::isDeviceGoneError(error))
            return;
        gone = true;
    }

    // 0 when the driver holds nothing (or the port failed).
    DWORD queryQueue()
    {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle, &errors, &status)) {
            noteFailure(GetLastError());
            return 0;
        }
        // Accumulated, so an error seen while bytesWaiting polls still marks the next byte handed
        // out.
        lineErrors |= errors;
        return status.cbInQue;
    }

    bool setReadTimeout(DWORD ms)
    {
        // Skips the system call when the mode is already set; 0 is never asked for, so after a
        // failed set the next call tries again.
        if (readTimeout == ms)
            return true;
        if (ms == kTakeWhatIsThere) {
            timeouts.ReadIntervalTimeout = MAXDWORD;
            timeouts.ReadTotalTimeoutConstant = 0;
        } else {
            // No interval time-out and a total of ms, so ReadFile waits up to ms for the bytes it
            // asks for.
            timeouts.ReadIntervalTimeout = 0;
            timeouts.ReadTotalTimeoutConstant = ms;
        }
        timeouts.ReadTotalTimeoutMultiplier = 0;
        if (!SetCommTimeouts(handle, &timeouts)) {
            noteFailure(GetLastError());
            readTimeout = 0;
            return false;
        }
        readTimeout = ms;
        return true;
    }

    // Takes a value from `taken`, marked when a line fault came before it.
    int handOut()
    {
        // Precondition: heldBack() > 0.
        const std::uint8_t byte = taken[next++];
        // Empties the buffer as soon as its last byte goes, so heldBack() is 0 again and the next
        // read refills from the start.
        if (next == taken.size()) {
            taken.clear();
            next = 0;
        }
        if (lineErrors != 0) {
            lineErrors = 0;
            // E.g. byte 0x41 after a parity error gives 0xFF41; only that one byte is marked,
            // because the bits are cleared.
            return 0xFF00 + byte;
        }
        return byte;
    }
};

WinLink::WinLink(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

// Drops pending output only when CTS is on, then closes the handle before the State itself is
// freed.
WinLink::~WinLink()
{
    discardOutputIfClearToSend();
    CloseHandle(m_state->handle);
}

void *WinLink::handle() const { return m_state->handle; }

bool WinLink::portLost() const { return m_state->gone; }

int WinLink::bytesWaiting()
{
    State &s = *m_state;
    if (s.gone)
        return 0;
    // Held bytes come first; the driver queue is asked only when none are held, so the two counts
    // are never added.
    if (s.heldBack() > 0)
        return static_cast<int>(s.heldBack());
    // Clamped so that the DWORD count fits in an int.
    return static_cast<int>(std::min<DWORD>(s.queryQueue(), 0x7FFFFFFF));
}

int WinLink::readByte()
{
    State &s = *m_state;
    if (s.heldBack() > 0)
        return s.handOut();
    // Held bytes are still handed out after the device is gone; only a new driver read is refused.
    if (s.gone)
        return -1;
    std::uint8_t buffer[kTakeAtOnce];
    DWORD got = 0;
    // Sets return-at-once mode again, because waitReadable may have left a timed read set.
    if (!s.setReadTimeout(kTakeWhatIsThere) || !ReadFile(s.handle, buffer, sizeof buffer, &got, nullptr)) {
        s.noteFailure(GetLastError());
        // Gathers and then drops the line errors, since 0xFF00 alone reports this failure and
        // leftover bits would mark the next good byte.
        s.queryQueue();
        s.lineErrors = 0;
        return 0xFF00;
    }
    // Nothing in the driver: -1 means no byte now, not an error.
    if (got == 0)
        return -1;
    s.taken.assign(buffer, buffer + got);
    s.next = 0;
    return s.handOut();
}

void WinLink::waitReadable(std::chrono::milliseconds most)
{
    State &s = *m_state;
    if (s.heldBack() > 0 || most.count() <= 0)
        return;
    // A gone device sleeps out the whole wait, so a caller polling in a loop does not spin.
    if (s.gone) {
        Sleep(static_cast<DWORD>(most.count()));
        return;
    }
    // Window messages are waiting: the caller's pump comes first.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0)
        return;
    // Capped at 60000 ms, which also keeps the cast to DWORD in range.
    const DWORD ms = static_cast<DWORD>(std::min<long long>(most.count(), 60000));
    std::uint8_t byte = 0;
    DWORD got = 0;
    const ULONGLONG started = GetTickCount64();
    if (!s.setReadTimeout(ms) || !ReadFile(s.handle, &byte, 1, &got, nullptr)) {
        s.noteFailure(GetLastError());
        got = 0;
    }
    if (got == 1) {
        // The byte is kept in taken, so the next readByte hands it out, with a mark if a line
        // error is pending.
        s.taken.assign(1, byte);
        s.next = 0;
        return;
    }
    // A port that fails, or gives nothing before its time-out (a device
    // whose other end closed), must not make its caller spin.
    const ULONGLONG spent = GetTickCount64() - started;
    // E.g. a 200 ms wait whose read gives nothing after 50 ms sleeps 150 more; a gone port returns
    // at once.
    if (!s.gone && spent < ms)
        Sleep(static_cast<DWORD>(ms - spent));
}

int WinLink::writeBlock(std::span<const std::uint8_t> bytes)
{
    State &s = *m_state;
    // Unread input, both held and in the driver, is cleared before every write.
    discardInput();
    if (s.gone)
        return -1;
    // A port without modem lines refuses the query; only a gone device
    // stops the write.
    DWORD modem = 0;
    if (!GetCommModemStatus(s.handle, &modem)) {
        s.noteFailure(GetLastError());
        if (s.gone)
            return -1;
    }
    DWORD written = 0;
    // Blocks until every byte is queued or the write time-out runs out.
    if (!WriteFile(s.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        s.noteFailure(GetLastError());
        s.queryQueue();
        return -1;
    }
    // A short write, e.g. 100 of 300 bytes before the time-out, counts as failure: -1, not 100.
    return written == bytes.size() ? static_cast<int>(written) : -1;
}

void WinLink::discardInput()
{
    State &s = *m_state;
    s.taken.clear();
    s.next = 0;
    if (!s.gone && !PurgeComm(s.handle, PURGE_RXCLEAR))
        s.noteFailure(GetLastError());
}

void WinLink::discardOutputIfClearToSend()
{
    State &s = *m_state;
    DWORD modem = 0;
    // Output is dropped only while clear-to-send is on; a failed status query leaves it queued.
    if (!s.gone && GetCommModemStatus(s.handle, &modem) && (modem & MS_CTS_ON) != 0)
        PurgeComm(s.handle, PURGE_TXCLEAR);
}

int openWinLink(const core::TransferSettings &settings, std::unique_ptr<WinLink> &out, unsigned long *openError)
{
    out.reset();
    if (openError != nullptr)
        *openError = 0;
    // Port 0 fails before any system call, with openError left at 0.
    if (settings.portNumber == 0)
        return core::Er_COMOPEN;
    const std::string device = "\\\\.\\" + comPortName(settings.portNumber);
    // Share mode 0 opens the port exclusively, and without the overlapped flag every ReadFile and
    // WriteFile blocks up to its time-out.
    const HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (openError != nullptr)
            *openError = GetLastError();
        return core::Er_COMOPEN;
    }
    auto state = std::make_unique<WinLink::State>();
    state->handle = h;
    // Owned from here on: each early return below destroys the link, which closes the handle, and
    // out stays empty.
    std::unique_ptr<WinLink> link(new WinLink(std::move(state)));

    // The result is not checked.
    SetupComm(h, kInputQueue, kOutputQueue);
    link->discardOutputIfClearToSend();
    link->discardInput();

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return core::Er_OPTION;
    dcb.BaudRate = settings.baudRate;
    dcb.ByteSize = settings.eightDataBits ? 8 : 7;
    // parity 1 is odd, 2 is even, and any other value is none.
    dcb.Parity = settings.parity == 1 ? ODDPARITY : settings.parity == 2 ? EVENPARITY : NOPARITY;
    dcb.StopBits = settings.twoStopBits ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 300;
    dcb.XoffLim = 300;
    if (!SetCommState(h, &dcb))
        return core::Er_OPTION;

    WinLink::State &s = *link->m_state;
    // A baud of 0 is counted as 300 only in the time-out sum, which avoids dividing by zero.
    const DWORD baud = settings.baudRate == 0 ? 300 : settings.baudRate;
    // The milliseconds ten bits take, plus one: at 9600 baud, 10000 / 9600 = 1, so 2 ms per byte
    // on top of kWriteSlackMs.
    s.timeouts.WriteTotalTimeoutMultiplier = 10 * 1000 / baud + 1;
    s.timeouts.WriteTotalTimeoutConstant = kWriteSlackMs;
    // Set to 0 so that setReadTimeout below does send the time-outs, the write fields included.
    s.readTimeout = 0;
    if (!s.setReadTimeout(kTakeWhatIsThere))
        return core::Er_OPTION;
    out = std::move(link);
    return core::Er_NOERROR;
}

} // namespace zumo::port
