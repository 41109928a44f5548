// The wake-up serial line (MSComm1): the device of port 1 (ZUMO_COM1, else
// /dev/ttyS0) at 115200 bit/s, 8 data bits, no parity, 1 stop bit.
#pragma once

#include <QString>

#include <memory>

class QSerialPort;

namespace dalvex {

class WakeLine {
public:
    WakeLine();
    ~WakeLine();

    bool open();              // false when the device cannot be opened
    void close();
    bool isOpen() const;
    bool write(const QString &text);
    QString readAll();        // everything that arrived, without waiting

private:
    std::unique_ptr<QSerialPort> m_port;
};

} // namespace dalvex
