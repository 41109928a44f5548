/*
 * Maps COM numbers to devices through the ZUMO_COM<n> environment variables. The settings store
 * keeps each port's chosen device, while a process-wide bitset records which variables this
 * program set itself. That bitset is what separates a user's own variable, which always wins, from
 * one copied in from the settings, which store may replace or remove. applyStored runs once the
 * settings are read; store then keeps the environment and the file in step.
 */
#include "port_devices.h"

#include <QByteArray>
#include <QtGlobal>

#include <bitset>

namespace dalvex {
namespace {

QByteArray variableOf(int port) { return QByteArrayLiteral("ZUMO_COM") + QByteArray::number(port); }

bool validPort(int port) { return port >= 1 && port <= kPortCount; }

// The ports whose ZUMO_COM<n> this program set from the settings: those are
// the settings' to change, the others the user's.
std::bitset<kPortCount + 1> &setFromSettings()
{
    // A function-local static, shared by every PortDevices and kept for the whole process; bit 0
    // is never used.
    static std::bitset<kPortCount + 1> ports;
    return ports;
}

} // namespace

QString defaultPortDevice(int port) { return QStringLiteral("/dev/ttyS%1").arg(port - 1); }

bool PortDevices::setByEnvironment(int port) const
{
    // A variable this program set from the settings does not count as set by the environment.
    return validPort(port) && !qEnvironmentVariableIsEmpty(variableOf(port).constData()) &&
        !setFromSettings().test(static_cast<std::size_t>(port));
}

QString PortDevices::deviceFor(int port) const
{
    // An empty variable counts as unset: port 3 then gives "/dev/ttyS2".
    const QString mapped = qEnvironmentVariable(variableOf(port).constData());
    return mapped.isEmpty() ? defaultPortDevice(port) : mapped;
}

void PortDevices::applyStored()
{
    for (int port = 1; port <= kPortCount; ++port) {
        const QString device = m_store.read(portDeviceKey(port)).trimmed();
        // A port the user's environment overrides is left alone.
        if (!device.isEmpty() && !setByEnvironment(port)) {
            qputenv(variableOf(port).constData(), device.toLocal8Bit());
            setFromSettings().set(static_cast<std::size_t>(port));
        }
    }
}

void PortDevices::store(int port, const QString &device)
{
    if (!validPort(port))
        return;
    // Storing the default device stores an empty text: port 3 with "/dev/ttyS2" gives "".
    const QString chosen = device.trimmed() == defaultPortDevice(port) ? QString() : device.trimmed();
    m_store.write(portDeviceKey(port), chosen);
    // The choice is written to the file even when the environment overrides the port, so it
    // applies in a run without that variable.
    if (setByEnvironment(port))
        return;
    if (chosen.isEmpty()) {
        // Unsetting the variable makes deviceFor fall back to the default device.
        qunsetenv(variableOf(port).constData());
        setFromSettings().reset(static_cast<std::size_t>(port));
    } else {
        qputenv(variableOf(port).constData(), chosen.toLocal8Bit());
        setFromSettings().set(static_cast<std::size_t>(port));
    }
}

} // namespace dalvex
