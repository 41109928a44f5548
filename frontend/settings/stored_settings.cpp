/*
 * Reads every setting once through the store into a StoredSettings. Empty keys get defaults, which
 * are written back, and port, speed, infrared and language values are checked and normalised.
 * Infrared is read after speed because it may replace the speed, so the order of reads matters.
 * The caller supplies the unscrambling for directory and program paths.
 */
#include "stored_settings.h"

#include "command_line.h"

#include <algorithm>

namespace dalvex {

StoredSettings readStoredSettings(SettingsStore &store, const std::function<QString(const QString &)> &unscramble)
{
    StoredSettings s;
    const QString off = flagText(false);
    // Passing false for storeDefault reads a key without ever creating it; the window position and
    // copy roots use this.
    auto load = [&store](Setting setting, const QString &fallback, bool storeDefault = true) {
        QString value = store.read(setting);
        if (value.isEmpty()) {
            value = fallback;
            if (storeDefault)
                store.write(setting, value);
        }
        return value;
    };
    // A missing flag is stored as "0"; a value that is neither "1" nor "0" gives no value.
    auto loadFlag = [&](Setting setting) { return storedFlag(load(setting, off)); };

    // A non-number such as "abc" throws and ends the whole read instead of marking the settings
    // wrong.
    const int port = toWholeNumber(load(Setting::Port, QStringLiteral("1")));
    if (port >= 1 && port <= kPortCount) {
        s.port = port;
        // Written back as a number, so a stored " 03" becomes "3".
        store.writeNumber(Setting::Port, port);
    } else {
        s.wrong = true;
    }

    const int speed = toWholeNumber(load(Setting::Speed, QString::number(kDefaultSpeed)));
    // Only the five button speeds pass: 4800 marks the settings wrong and leaves speed at 0.
    if (std::find(kSpeedOfIndex.begin(), kSpeedOfIndex.end(), speed) != kSpeedOfIndex.end()) {
        s.speed = speed;
        store.writeNumber(Setting::Speed, speed);
    } else {
        s.wrong = true;
    }

    s.infrared = toWholeNumber(load(Setting::Infrared, off));
    if (s.infrared == 1) {
        // A wrong speed (0) is left for the window. With infrared on, a stored 38400 becomes
        // 115200, both here and in the file.
        if (s.speed != 0 && !infraredCarries(s.speed)) {
            s.speed = kInfraredSpeed;
            store.writeNumber(Setting::Speed, kInfraredSpeed);
        }
        // Rewriting "1" normalises a stored "01".
        store.writeFlag(Setting::Infrared, true);
    } else if (s.infrared != 0) {
        // Any other value, such as 2, marks the settings wrong; the stored text is not rewritten.
        s.infrared = -1;
        s.wrong = true;
    }

    s.language = toWholeNumber(load(Setting::Language, off));
    if (s.language != 0 && s.language != 1) {
        s.language = -1;
        s.wrong = true;
    }

    RunFlags &flags = s.runFlags;
    s.dirSend = unscramble(load(Setting::DirSend, QString()));
    flags[RunFlag::OwnSendDir] = loadFlag(Setting::DirSendActive).value_or(false);
    s.dirReceive = unscramble(load(Setting::DirReceive, QString()));
    flags[RunFlag::OwnReceiveDir] = loadFlag(Setting::DirReceiveActive).value_or(false);
    flags[RunFlag::IdEntry] = loadFlag(Setting::IdEntry).value_or(false);
    s.programReceive = unscramble(load(Setting::ProgramReceive, QString()));
    flags[RunFlag::ProgramAfterReceive] = loadFlag(Setting::ProgramReceiveActive).value_or(false);
    s.programSend = unscramble(load(Setting::ProgramSend, QString()));
    flags[RunFlag::ProgramBeforeSend] = loadFlag(Setting::ProgramSendActive).value_or(false);
    // The check keeps its optional value so the window can tell a stray value from "0".
    s.idCheckStored = loadFlag(Setting::IdCheck);
    flags[RunFlag::IdCheck] = s.idCheckStored.value_or(false);
    // These stay optional: no value means the window leaves its box as it is.
    s.archiveReceive = loadFlag(Setting::ArchiveReceive);
    s.archiveSend = loadFlag(Setting::ArchiveSend);
    s.severalCopies = loadFlag(Setting::SeveralCopies).value_or(false);
    // Read without a default, so these keys are never created.
    s.posX = load(Setting::WindowX, QString(), false);
    s.posY = load(Setting::WindowY, QString(), false);
    // Plain text, set by hand in the file: the operator's extra copy roots.
    s.copyRoots = load(Setting::CopyRoots, QString(), false);
    return s;
}

} // namespace dalvex
