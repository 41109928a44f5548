#include "stored_settings.h"

#include "command_line.h"

#include <algorithm>

namespace dalvex {
namespace {

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

} // namespace

StoredSettings readStoredSettings(SettingsStore &store, const std::function<QString(const QString &)> &unscramble)
{
    StoredSettings s;
    auto load = [&store](const char *key, const QString &fallback, bool storeDefault = true) {
        const QString name = QLatin1String(key);
        QString value = store.read(name);
        if (value.isEmpty()) {
            value = fallback;
            if (storeDefault)
                store.write(name, value);
        }
        return value;
    };

    const int port = toWholeNumber(load("sLEFT", QStringLiteral("1")));
    if (port >= 1 && port <= 16) {
        s.port = port;
        store.write(QStringLiteral("sLEFT"), QString::number(port));
    } else {
        s.wrong = true;
    }

    const int speed = toWholeNumber(load("sRIGHT", QStringLiteral("115200")));
    if (std::find(kSpeedOfIndex.begin(), kSpeedOfIndex.end(), speed) != kSpeedOfIndex.end()) {
        s.speed = speed;
        store.write(QStringLiteral("sRIGHT"), QString::number(speed));
    } else {
        s.wrong = true;
    }

    s.infrared = toWholeNumber(load("sUP", kOff));
    if (s.infrared == 1) {
        if (s.speed != 0 && !infraredCarries(s.speed)) {
            s.speed = kInfraredSpeed;
            store.write(QStringLiteral("sRIGHT"), QString::number(kInfraredSpeed));
        }
        store.write(QStringLiteral("sUP"), kOn);
    } else if (s.infrared != 0) {
        s.infrared = -1;
        s.wrong = true;
    }

    s.language = toWholeNumber(load("sDOWN", kOff));
    if (s.language != 0 && s.language != 1) {
        s.language = -1;
        s.wrong = true;
    }

    s.dirSend = unscramble(load("sPD", QString()));
    s.sPA = load("sPA", kOff);
    s.dirReceive = unscramble(load("sSD", QString()));
    s.sSA = load("sSA", kOff);
    s.sID = load("sID", kOff);
    s.programReceive = unscramble(load("sSP", QString()));
    s.sSPA = load("sSPA", kOff);
    s.programSend = unscramble(load("sPP", QString()));
    s.sPPA = load("sPPA", kOff);
    s.sIDp = load("sIDp", kOff);
    s.archiveIn = load("sRZI", kOff);
    s.archiveOut = load("sRZO", kOff);
    s.severalCopies = load("sMAT", kOff) == kOn;
    s.posX = load("pX", QString(), false);
    s.posY = load("pY", QString(), false);
    // Plain text, set by hand in the file: the operator's extra copy roots.
    s.copyRoots = load("CopyRoots", QString(), false);
    return s;
}

} // namespace dalvex
