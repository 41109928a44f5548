// The per-user settings store: QSettings in INI form, organisation
// "Vevaravev AVE" without an application name, so the file is
// $XDG_CONFIG_HOME/Vevaravev AVE.ini, every key in the group [ScreenPos].
//
// A key that does not exist reads as the empty text; a write creates or
// replaces the key and reaches the file at once, so a setting survives any
// way the program ends. Values are texts ("1"/"0" flags, decimal numbers,
// scrambled paths); this class does not interpret them. Keys are named by
// Setting (setting_keys.h); the per-port device keys by portDeviceKey.
//
// Also here: the paths the program derives from its environment (program
// directory, single-instance lock).
#pragma once

#include "setting_keys.h"

#include <QSettings>
#include <QString>

namespace dalvex {

inline const QString kSettingsOrganisation = QStringLiteral("Vevaravev AVE");
inline const QString kSettingsGroup = QStringLiteral("ScreenPos");

class SettingsStore {
public:
    SettingsStore();

    QString read(const QString &key) const;
    void write(const QString &key, const QString &value);

    QString read(Setting setting) const { return read(settingKey(setting)); }
    void write(Setting setting, const QString &value) { write(settingKey(setting), value); }
    void writeFlag(Setting setting, bool on) { write(setting, flagText(on)); }
    void writeNumber(Setting setting, int number) { write(setting, QString::number(number)); }

    QString fileName() const { return m_settings.fileName(); }

private:
    mutable QSettings m_settings;
};

// The program directory, ending in "/", by the rule of program_dir.h for
// this process; the directory is created when missing.
QString programDirectory();

// The per-user lock file that keeps a second copy of the program out:
// "Dalvex.lock" in $XDG_RUNTIME_DIR when Qt accepts it, else in
// $XDG_DATA_HOME/Dalvex/run (mode 0700, this user's, not a link); empty
// when neither can be had, and then no lock is taken.
QString instanceLockPath();

} // namespace dalvex
