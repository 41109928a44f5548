// Which device each COM number of the window means, so a USB adapter works
// from the desktop launcher without an environment variable:
//
//   1. ZUMO_COM<n> set in the program's environment wins (as for zumow);
//   2. else the device stored for n in the settings file (key sCOMDEV<n>),
//      which this class puts into ZUMO_COM<n> for the engine and the
//      wake-up line;
//   3. else /dev/ttyS<n-1>.
#pragma once

#include "settings_store.h"

#include <QString>

namespace dalvex {

inline constexpr int kPortCount = 16;

QString defaultPortDevice(int port); // "/dev/ttyS<n-1>"

class PortDevices {
public:
    explicit PortDevices(SettingsStore &store)
        : m_store(store)
    { }

    // Puts every stored device the environment does not override into
    // ZUMO_COM<n>. Call once the settings are read.
    void applyStored();
    // The device port `port` means now.
    QString deviceFor(int port) const;
    // ZUMO_COM<port> came from the environment, not from the settings.
    bool setByEnvironment(int port) const;
    // Stores `device` for `port` ("" or the default device: none stored) and
    // applies it, unless the environment overrides the port.
    void store(int port, const QString &device);

private:
    SettingsStore &m_store;
};

} // namespace dalvex
