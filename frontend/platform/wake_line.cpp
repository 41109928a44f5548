#include "wake_line.h"

#include <QFile>
#include <QSerialPort>

#include <unistd.h>

namespace dalvex {
namespace {

// Each pending-data notification moves at most one read chunk into the
// buffer; a peer that never pauses must not keep readAll() in the loop.
constexpr int kMaxReadRounds = 64;

// Qt reports a device held by another program (its lock, EBUSY) and one
// the user may not open alike; the device's own access tells them apart.
WakeLine::OpenFailure failureOf(QSerialPort::SerialPortError error, const QString &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return WakeLine::OpenFailure::Missing;
    case QSerialPort::PermissionError:
        return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 ? WakeLine::OpenFailure::InUse
                                                                                 : WakeLine::OpenFailure::NoPermission;
    case QSerialPort::OpenError: return WakeLine::OpenFailure::InUse;
    default: return WakeLine::OpenFailure::Other;
    }
}

} // namespace

WakeLine::WakeLine()
    : m_port(std::make_unique<QSerialPort>())
{ }

WakeLine::~WakeLine() { close(); }

QString WakeLine::deviceName()
{
    const QString mapped = qEnvironmentVariable("ZUMO_COM1");
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS0") : mapped;
}

bool WakeLine::open()
{
    if (m_port->isOpen())
        return true;
    m_openFailure = OpenFailure::None;
    const QString device = deviceName();
    m_port->setPortName(device);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_openFailure = failureOf(m_port->error(), device);
        return false;
    }
    const bool configured = m_port->setBaudRate(QSerialPort::Baud115200) && m_port->setDataBits(QSerialPort::Data8) &&
        m_port->setParity(QSerialPort::NoParity) && m_port->setStopBits(QSerialPort::OneStop) &&
        m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_port->close();
        m_openFailure = OpenFailure::Other;
        return false;
    }
    return true;
}

void WakeLine::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool WakeLine::isOpen() const { return m_port->isOpen(); }

bool WakeLine::write(const QString &text)
{
    if (!m_port->isOpen())
        return false;
    const QByteArray bytes = text.toLatin1();
    if (m_port->write(bytes) != bytes.size())
        return false;
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(kWriteWaitMs))
            return false;
    }
    return true;
}

QString WakeLine::readAll()
{
    if (!m_port->isOpen())
        return {};
    // A zero time-out only collects what the driver already holds.
    int round = 0;
    while (round++ < kMaxReadRounds && m_port->waitForReadyRead(0))
        continue;
    return QString::fromLatin1(m_port->readAll());
}

} // namespace dalvex
