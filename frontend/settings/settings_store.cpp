#include "settings_store.h"

#include "program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace dalvex {

SettingsStore::SettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganisation)
{ }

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

namespace {

// `dir` is a directory of this user's alone: made with mode 0700 when
// missing, and then not a link, owned by this user, open to no one else.
bool isOwnPrivateDirectory(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0;
}

} // namespace

QString instanceLockPath()
{
    // The runtime directory, when it is set and Qt accepts it (owned by this
    // user, mode 0700); Qt's own stand-in for an unset one lies in the shared
    // temporary directory and is not taken.
    const QString xdgRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!xdgRuntime.isEmpty() && !runtime.isEmpty() && QDir::cleanPath(runtime) == QDir::cleanPath(xdgRuntime))
        return runtime + QStringLiteral("/Dalvex.lock");
    // Else a directory of this user's under the data directory.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QString dir = data + QStringLiteral("/Dalvex");
    const QString lockDir = dir + QStringLiteral("/run");
    QDir().mkpath(dir);
    if (!isOwnPrivateDirectory(lockDir))
        return {};
    return lockDir + QStringLiteral("/Dalvex.lock");
}

} // namespace dalvex
