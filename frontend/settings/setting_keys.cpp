/*
 * Maps each Setting to the key name it has in the settings file, builds the per-port device keys,
 * and converts flags between bool and the stored "1" and "0". Key names are fixed texts, so
 * renaming a Setting leaves users' files readable.
 */
#include "setting_keys.h"

namespace dalvex {

QString settingKey(Setting setting)
{
    // No default: a new Setting without its key does not compile.
    switch (setting) {
    case Setting::Port: return QStringLiteral("sLEFT");
    case Setting::Speed: return QStringLiteral("sRIGHT");
    case Setting::Infrared: return QStringLiteral("sUP");
    case Setting::Language: return QStringLiteral("sDOWN");
    case Setting::DirSend: return QStringLiteral("sPD");
    case Setting::DirSendActive: return QStringLiteral("sPA");
    case Setting::DirReceive: return QStringLiteral("sSD");
    case Setting::DirReceiveActive: return QStringLiteral("sSA");
    case Setting::IdEntry: return QStringLiteral("sID");
    case Setting::IdCheck: return QStringLiteral("sIDp");
    case Setting::ProgramSend: return QStringLiteral("sPP");
    case Setting::ProgramSendActive: return QStringLiteral("sPPA");
    case Setting::ProgramReceive: return QStringLiteral("sSP");
    case Setting::ProgramReceiveActive: return QStringLiteral("sSPA");
    case Setting::ArchiveReceive: return QStringLiteral("sRZI");
    case Setting::ArchiveSend: return QStringLiteral("sRZO");
    case Setting::SeveralCopies: return QStringLiteral("sMAT");
    case Setting::WindowX: return QStringLiteral("pX");
    case Setting::WindowY: return QStringLiteral("pY");
    case Setting::CopyRoots: return QStringLiteral("CopyRoots");
    }
    // Reached only by a value outside the enum, such as a cast integer; it yields an empty key.
    return {};
}

// The port is not range-checked: 3 gives "sCOMDEV3".
QString portDeviceKey(int port) { return QStringLiteral("sCOMDEV%1").arg(port); }

QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Only exact texts count: " 1", "true" and "" all give no value. readStoredSettings replaces an
// empty key with "0" before this runs.
std::optional<bool> storedFlag(const QString &text)
{
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace dalvex
