// The wake-up serial line the program calls the terminal on: the device of
// port 1 (ZUMO_COM1, else /dev/ttyS0) at 115200 bit/s, 8 data bits, no
// parity, 1 stop bit, no flow control.
//
// open() reads ZUMO_COM1 anew each time, so the line follows the same port
// map as the engine. write() sends the text as Latin-1 and waits at most
// kWriteWaitMs for the bytes to leave. readAll() takes what the driver holds
// and never waits: the empty text on an idle line.
#pragma once

#include <QString>

#include <memory>

class QSerialPort;

namespace dalvex {

class WakeLine {
public:
    static constexpr int kWriteWaitMs = 1000;

    // Why the last open() failed.
    enum class OpenFailure { None, Missing, NoPermission, InUse, Other };

    WakeLine();
    ~WakeLine();
    WakeLine(const WakeLine &) = delete;
    WakeLine &operator=(const WakeLine &) = delete;

    bool open(); // false when the device cannot be opened
    OpenFailure openFailure() const { return m_openFailure; }
    void close();
    bool isOpen() const;
    bool write(const QString &text);
    QString readAll(); // everything that arrived, without waiting

    // The device open() uses now.
    static QString deviceName();

private:
    std::unique_ptr<QSerialPort> m_port;
    OpenFailure m_openFailure = OpenFailure::None;
};

} // namespace dalvex
