// Shared set-up of the main-window tests: a QApplication for the whole test
// binary, and per test a fresh program directory, settings file and runtime
// directory, with batch mode on so no message box ever waits for a click.
#pragma once

#include "form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace dalvex::test {

inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "frontend_main_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives for the whole test binary
}

// Runs that only record which run the command line started.
class ProbeRuns : public Runs {
public:
    using Runs::Runs;
    RunOutcome send(const RunRequest &) override { return record(QStringLiteral("VEN")); }
    RunOutcome receive(const RunRequest &) override { return record(QStringLiteral("NOT")); }
    RunOutcome DelajKroge() override { return record(QStringLiteral("KRG")); }
    RunOutcome DelajWakeUp() override { return record(QStringLiteral("WKP")); }
    RunOutcome record(const QString &run)
    {
        started << run;
        return RunOutcome::GoOn;
    }
    QStringList started;
};

// The window with its runs and beeps recorded instead of performed, and a
// shutdown that ends the test's call instead of the process.
class ProbeForm : public FormMain {
public:
    ProbeForm()
        : FormMain([](RunHost &host, Messages &messages) { return std::make_unique<ProbeRuns>(host, messages); }),
          started(static_cast<ProbeRuns &>(runs()).started)
    {
        endProcess = [](int) {};
    }
    void beep() override { ++beeps; }
    void closeByWindowSystem()
    {
        QCloseEvent event;
        closeEvent(&event);
    }

    QStringList &started;
    int beeps = 0;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_root.isValid());
        home = m_root.filePath(QStringLiteral("home")) + QLatin1Char('/');
        config = m_root.filePath(QStringLiteral("config"));
        runtime = m_root.filePath(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("DALVEX_HOME", home.toLocal8Bit());
        qputenv("DALVEX_BATCH", "1");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

    QString iniPath() const { return config + QStringLiteral("/Vevaravev AVE.ini"); }

    void store(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("ScreenPos"));
        for (const auto &[key, value] : values)
            settings.setValue(QLatin1String(key), QString::fromUtf8(value));
        settings.endGroup();
        settings.sync();
    }

    // What the file holds now (the window writes through at every change).
    QString stored(const char *key) const
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("ScreenPos/") + QLatin1String(key), QStringLiteral("<missing>"))
            .toString();
    }

    QString log() const
    {
        QFile file(home + QStringLiteral("LOG.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // Form_Load; the exit code when the program ended, -1 when it stayed open.
    static int load(FormMain &form)
    {
        try {
            form.Form_Load();
        } catch (const ProgramEnd &end) {
            return end.exitCode;
        }
        return -1;
    }

    QString home;    // program directory, ends in "/"
    QString config;  // XDG_CONFIG_HOME
    QString runtime; // XDG_RUNTIME_DIR

private:
    QTemporaryDir m_root;
};

} // namespace dalvex::test
