// Shared set-up of the transfer-run tests: per test a fresh program
// directory (DALVEX_HOME), settings file and runtime directory, batch mode on,
// and a main window whose shutdown ends the test's call instead of the
// process. The terminal is norvisim on a pseudo-terminal named by ZUMO_COM1.
#pragma once

#include "form_main.h"
#include "norvisim_process.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>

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

class TransferForm : public FormMain {
public:
    TransferForm() { endProcess = [](int) {}; }
    void beep() override { ++beeps; }
    int beeps = 0;
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home());
        fs::create_directories(m_root.path() / "config");
        fs::create_directories(m_root.path() / "run");
        fs::permissions(m_root.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(terminalDir());
        m_env.emplace_back(std::make_unique<ScopedEnv>("DALVEX_HOME", home().string() + "/"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("DALVEX_BATCH", "1"));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", (m_root.path() / "run").string()));
        m_env.emplace_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_root.path() / "config").string()));
        // No terminal unless a test starts one: opening port 1 fails at once.
        m_env.emplace_back(std::make_unique<ScopedEnv>("ZUMO_COM1", (m_root.path() / "no-such-port").string()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString((m_root.path() / "config").string()));
    }
    void TearDown() override
    {
        m_sim.reset(); // stopped before its link's directory goes
        while (!m_env.empty())
            m_env.pop_back(); // newest first, so each restores what it found
    }

    fs::path home() const { return m_root.path() / "home"; }
    fs::path terminalDir() const { return m_root.path() / "terminal"; }
    QString homeText() const { return QString::fromStdString(home().string()) + QLatin1Char('/'); }

    void store(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        QSettings settings(QString::fromStdString((m_root.path() / "config" / "Vevaravev AVE.ini").string()),
                           QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("ScreenPos"));
        for (const auto &[key, value] : values)
            settings.setValue(QLatin1String(key), QString::fromUtf8(value));
        settings.endGroup();
        settings.sync();
    }

    // An own receiving directory `dir` under the program directory, as the
    // operator would set it (the store keeps it scrambled).
    void storeReceiveDirectory(const char *dir)
    {
        QString text = QString::fromUtf8(dir);
        const QString scrambled = Scrambler().Pretvorba(text, kSettingsScrambleKey, kSettingsScrambleKey,
                                                        kSettingsScrambleKey);
        store({{"sSA", "1"}});
        QSettings settings(QString::fromStdString((m_root.path() / "config" / "Vevaravev AVE.ini").string()),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("ScreenPos/sSD"), scrambled);
        settings.sync();
        fs::create_directories(home() / dir);
    }

    // Starts norvisim with `args` and points port `port` at it.
    NorvisimProcess &startTerminal(std::vector<std::string> args, int port = 1)
    {
        m_sim = std::make_unique<NorvisimProcess>(std::move(args), m_root.path());
        m_env.emplace_back(
            std::make_unique<ScopedEnv>("ZUMO_COM" + std::to_string(port), m_sim->linkPath().string()));
        return *m_sim;
    }
    NorvisimProcess &startReceivingTerminal(long transfers, int port = 1)
    {
        return startTerminal({"--receive", terminalDir().string(), "--transfers", std::to_string(transfers),
                              "--timeout", "10"},
                             port);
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
    // Runs a command of a loaded window; the exit code when it ended the
    // program, else -1.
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
    static int occurrences(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }
    static std::string textLog(FormMain &form) { return form.TextLog->toPlainText().toStdString(); }

private:
    TempDir m_root;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    std::unique_ptr<NorvisimProcess> m_sim;
};

} // namespace dalvex::test
