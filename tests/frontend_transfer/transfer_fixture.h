// Set-up of the transfer-run tests (the sandbox and the window are
// DalvexTest's): the terminal as norvisim on a pseudo-terminal named by
// ZUMO_COM<n>.
#pragma once

#include "dalvex_test.h"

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

using TransferForm = TestForm;

class TransferTest : public DalvexTest {
protected:
    void SetUp() override
    {
        DalvexTest::SetUp();
        pointPortOneNowhere();
    }
    void TearDown() override
    {
        m_sim.reset(); // stopped before its link's directory goes
        DalvexTest::TearDown();
    }

    QString homeText() const { return programDir(); }

    // An own receiving directory `dir` under the program directory, as the
    // operator would set it (the store keeps it scrambled).
    void storeReceiveDirectory(const char *dir)
    {
        QString typed = QString::fromUtf8(dir);
        const QString scrambled =
            Scrambler().Pretvorba(typed, kSettingsScrambleKey, kSettingsScrambleKey, kSettingsScrambleKey);
        store({{"sSA", "1"}});
        storeSetting(text(configDir()), "sSD", scrambled);
        fs::create_directories(home() / dir);
    }

    // Starts norvisim with `args` and points port `port` at it.
    NorvisimProcess &startTerminal(std::vector<std::string> args, int port = 1)
    {
        m_sim = std::make_unique<NorvisimProcess>(std::move(args), root());
        setEnv("ZUMO_COM" + std::to_string(port), m_sim->linkPath().string());
        return *m_sim;
    }
    NorvisimProcess &startReceivingTerminal(long transfers, int port = 1)
    {
        return startTerminal(
            {"--receive", terminalDir().string(), "--transfers", std::to_string(transfers), "--timeout", "10"}, port);
    }

    // A terminal that sends `bytes` (one field of `width`) `transfers` times:
    // a receive list of that many lines gets each of its files from it.
    NorvisimProcess &startSendingTerminal(const std::string &bytes, long transfers, int width = 10)
    {
        const fs::path sent = terminalDir() / "SENT.DAT";
        writeFile(sent, bytes);
        return startTerminal({"--send", sent.string(), "--fields", std::to_string(width), "--transfers",
            std::to_string(transfers), "--timeout", "10"});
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
    std::unique_ptr<NorvisimProcess> m_sim;
};

} // namespace dalvex::test
