// The operator program's settings file as the tests see it from outside:
// its name under $XDG_CONFIG_HOME and its one group, written and read with
// QSettings as a previous run would have left them.
#pragma once

#include <QSettings>
#include <QString>

namespace dalvex::test {

inline constexpr char kSettingsFileName[] = "Vevaravev AVE.ini";
inline constexpr char kSettingsGroup[] = "ScreenPos";

inline QString settingsFilePath(const QString &configDir)
{
    return configDir + QLatin1Char('/') + QLatin1String(kSettingsFileName);
}

// Writes `key` into the group of the file in `configDir`.
inline void storeSetting(const QString &configDir, const char *key, const QString &value)
{
    QSettings settings(settingsFilePath(configDir), QSettings::IniFormat);
    settings.setValue(QLatin1String(kSettingsGroup) + QLatin1Char('/') + QLatin1String(key), value);
    settings.sync();
}

// What the file holds for `key` now; "<missing>" when it holds nothing.
inline QString storedSetting(const QString &configDir, const char *key)
{
    QSettings settings(settingsFilePath(configDir), QSettings::IniFormat);
    return settings
        .value(QLatin1String(kSettingsGroup) + QLatin1Char('/') + QLatin1String(key), QStringLiteral("<missing>"))
        .toString();
}

} // namespace dalvex::test
