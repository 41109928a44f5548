// The one fixture of the tests that drive the operator's program in-process:
// per test a fresh sandbox with the program directory (DALVEX_HOME), the
// settings directory, a private runtime directory and a terminal directory;
// batch mode on, so no message box waits for a click. Every variable it sets
// is put back after the test. Derived fixtures stop their terminals before
// calling TearDown() here, so the links' directories outlive them.
#pragma once

#include "file_bytes.h"
#include "form_main.h"
#include "norvisim_process.h"
#include "scoped_env.h"
#include "settings_file.h"
#include "temp_dir.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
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

// The main window with beeps counted instead of sounded, and a shutdown that
// ends the test's call instead of the process.
class TestForm : public FormMain {
public:
    template <typename... Args>
    explicit TestForm(Args &&...args)
        : FormMain(std::forward<Args>(args)...)
    {
        endProcess = [](int) {};
    }
    void beep() override { ++beeps; }
    int beeps = 0;
};

class DalvexTest : public ::testing::Test {
protected:
    // `programDirName`: the program directory's name inside the sandbox.
    explicit DalvexTest(std::string programDirName = "home")
        : m_programDirName(std::move(programDirName))
    { }

    void SetUp() override
    {
        for (const fs::path &dir : {home(), configDir(), runtimeDir(), terminalDir()})
            fs::create_directories(dir);
        fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);
        setEnv("DALVEX_HOME", home().string() + "/");
        setEnv("DALVEX_BATCH", "1");
        setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
        setEnv("XDG_CONFIG_HOME", configDir().string());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, text(configDir()));
    }
    void TearDown() override
    {
        while (!m_env.empty())
            m_env.pop_back(); // newest first, so each restores what it found
    }

    const fs::path &root() const { return m_root.path(); }
    fs::path home() const { return root() / m_programDirName; }
    fs::path configDir() const { return root() / "config"; }
    fs::path runtimeDir() const { return root() / "run"; }
    fs::path terminalDir() const { return root() / "terminal"; }
    // The program directory as the program spells it: ending in "/".
    QString programDir() const { return text(home()) + QLatin1Char('/'); }
    static QString text(const fs::path &path) { return QString::fromStdString(path.string()); }

    // Sets (or, given no value, removes) a variable until the test ends.
    void setEnv(const std::string &name, const std::optional<std::string> &value)
    {
        m_env.emplace_back(std::make_unique<ScopedEnv>(name, value));
    }
    // No terminal unless a test starts one: opening port 1 fails at once.
    void pointPortOneNowhere() { setEnv("ZUMO_COM1", (root() / "no-such-port").string()); }

    QString settingsPath() const { return settingsFilePath(text(configDir())); }
    // Writes settings as a previous run would have.
    void store(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[key, value] : values)
            storeSetting(text(configDir()), key, QString::fromUtf8(value));
    }
    // What the file holds now (the window writes through at every change).
    QString stored(const char *key) const { return storedSetting(text(configDir()), key); }

    // Form_Load; the exit code when the program ended, -1 when it stayed
    // open for the operator.
    static int load(FormMain &form)
    {
        return command([&] { form.Form_Load(); });
    }
    static int load(FormMain &form, const QString &commandLine)
    {
        form.commandLine = commandLine;
        return load(form);
    }
    // Runs a command of a window; the exit code when it ended the program,
    // else -1.
    template <typename F>
    static int command(F &&run)
    {
        try {
            run();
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
    QString logText() const { return QString::fromUtf8(log()); }

private:
    std::string m_programDirName;
    TempDir m_root;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

} // namespace dalvex::test
