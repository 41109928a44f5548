#include "settings_store.h"

#include "program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dalvex {

SettingsStore::SettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganisation)
{
}

QString SettingsStore::read(const QString &key) const
{
    m_settings.beginGroup(kSettingsGroup);
    const QString value = m_settings.value(key).toString();
    m_settings.endGroup();
    return value;
}

void SettingsStore::write(const QString &key, const QString &value)
{
    m_settings.beginGroup(kSettingsGroup);
    m_settings.setValue(key, value);
    m_settings.endGroup();
    // Nothing is saved at shutdown, and shutdown may end the process without
    // unwinding: every change goes to the file as it happens.
    m_settings.sync();
}

QString programDirectory()
{
    ProgramDirFacts facts;
    facts.dalvexHome = qEnvironmentVariable("DALVEX_HOME");
    facts.executableDir = QCoreApplication::applicationDirPath();
    if (!facts.executableDir.isEmpty()) {
        facts.installed = QFileInfo(facts.executableDir + QStringLiteral("/../share/Dalvex")).isDir();
        facts.writable = QFileInfo(facts.executableDir).isWritable();
    }
    facts.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    facts.homeDir = QDir::homePath();
    const QString dir = chooseProgramDirectory(facts);
    QDir().mkpath(dir);
    return dir;
}

QString instanceLockPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/Dalvex.lock");
}

} // namespace dalvex
