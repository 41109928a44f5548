// The stored settings as values, read once at start-up in key order.
//
// An empty key takes its default, written back at once. Port and speed are
// written back as the numbers they hold, and an infrared adapter, which
// cannot carry 38400 or 57600, stores 115200 instead: the same rules a
// control applies when the operator changes it. A port, speed, infrared or
// language value out of range marks the settings wrong; one that is not a
// whole number throws as toWholeNumber does. Directory and program fields
// come back unscrambled; the window applies everything to its controls.
// A flag is on only when stored as "1"; where a value that is neither "1"
// nor "0" means something of its own, the field keeps the difference.
#pragma once

#include "port_devices.h"
#include "run_flags.h"
#include "settings_store.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace dalvex {

// The speed of each speed button, and the one an infrared adapter falls
// back to when it cannot carry the chosen one.
inline constexpr std::array<int, 5> kSpeedOfIndex{9600, 19200, 115200, 38400, 57600};
inline constexpr int kInfraredSpeed = 115200;
inline constexpr int kDefaultSpeed = 115200;
inline bool infraredCarries(int speed) { return speed != 38400 && speed != 57600; }
// The button of a selectable speed (a speed checked against kSpeedOfIndex).
inline int speedIndex(int speed)
{
    int index = 0;
    while (index + 1 < static_cast<int>(kSpeedOfIndex.size()) && kSpeedOfIndex[index] != speed)
        ++index;
    return index;
}

struct StoredSettings {
    int port = 0;     // 1..kPortCount, 0 when wrong
    int speed = 0;    // a selectable speed, 0 when wrong
    int infrared = 0; // 0 or 1, -1 when wrong
    int language = 0; // 0 or 1, -1 when wrong
    QString dirSend, dirReceive, programSend, programReceive;
    RunFlags runFlags; // IdCheck: see idCheckStored
    // The identity check as stored: a value that is neither "1" nor "0"
    // leaves the check's box disabled even with identity entry on.
    std::optional<bool> idCheckStored;
    std::optional<bool> archiveReceive, archiveSend; // neither: left as it is
    bool severalCopies = false;
    QString posX, posY; // twips as stored, or empty
    QString copyRoots;  // "CopyRoots": absolute paths, ";" between, or empty
    bool wrong = false; // port, speed, infrared or language
};

StoredSettings readStoredSettings(SettingsStore &store, const std::function<QString(const QString &)> &unscramble);

} // namespace dalvex
