// Base of the tests that drive the operator's program in-process: per test a
// fresh program directory (DALVEX_HOME), settings file and runtime directory,
// batch mode on, and port 1 pointing nowhere until a test starts a terminal.
// Derived fixtures stop their terminals before calling TearDown() here, so
// the links' directories outlive them.
#pragma once

#include "form_main.h"
#include "norvisim_process.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dalvex::test {

namespace fs = std::filesystem;
using zumo::test::NorvisimProcess;
using zumo::test::readFile;
using zumo::test::ScopedEnv;
using zumo::test::TempDir;
using zumo::test::writeFile;

class DalvexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home());
        fs::create_directories(root() / "config");
        fs::create_directories(root() / "run");
        fs::permissions(root() / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(terminalDir());
        setEnv("DALVEX_HOME", home().string() + "/");
        setEnv("DALVEX_BATCH", "1");
        setEnv("XDG_RUNTIME_DIR", (root() / "run").string());
        setEnv("XDG_CONFIG_HOME", (root() / "config").string());
        // No terminal unless a test starts one: opening port 1 fails at once.
        setEnv("ZUMO_COM1", (root() / "no-such-port").string());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((root() / "config").string()));
    }
    void TearDown() override
    {
        while (!m_env.empty())
            m_env.pop_back(); // newest first, so each restores what it found
    }

    const fs::path &root() const { return m_root.path(); }
    fs::path home() const { return root() / "home"; }
    fs::path terminalDir() const { return root() / "terminal"; }

    void setEnv(const std::string &name, const std::string &value)
    {
        m_env.emplace_back(std::make_unique<ScopedEnv>(name, value));
    }

    // Writes settings into the [ScreenPos] group as a previous run would have.
    void store(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        QSettings settings(QString::fromStdString((root() / "config" / "Vevaravev AVE.ini").string()),
                           QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("ScreenPos"));
        for (const auto &[key, value] : values)
            settings.setValue(QLatin1String(key), QString::fromUtf8(value));
        settings.endGroup();
        settings.sync();
    }

    // Form_Load with `commandLine`; the exit code when the program ended,
    // -1 when it stayed open for the operator.
    static int load(FormMain &form, const QString &commandLine = {})
    {
        form.commandLine = commandLine;
        try {
            form.Form_Load();
        } catch (const ProgramEnd &end) {
            return end.exitCode;
        }
        return -1;
    }

    std::string log() const
    {
        const fs::path p = home() / "LOG.txt";
        return fs::exists(p) ? readFile(p) : std::string();
    }

private:
    TempDir m_root;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace dalvex::test
