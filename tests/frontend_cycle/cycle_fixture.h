// Set-up of the cycle and wake-up tests (the sandbox and the window are
// DalvexTest's): terminals as norvisim processes on pseudo-terminals, each in a
// directory of its own, named by ZUMO_COM<n>.
#pragma once

#include "dalvex_test.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dalvex::test {

// What a transfer command saw when the cycle called it.
struct RunRecord {
    std::string command;   // "VEN" (send) or "NOT" (receive)
    std::string listName;  // file name of the list path
    std::string listText;  // the list file's bytes
    std::string flags;     // the run flags in mask order, "1" on, e.g. "110000"
    std::string maskLabel; // lblIZPIS
    std::vector<std::string> redBoxes;
    bool listMode = false;
    std::string statusFile; // "OKVSE.DAT" at that moment, "" when absent
};

class CycleForm;

// Runs whose transfer runs, when recording is on, only record what the
// cycle gave them.
class CycleRuns : public Runs {
public:
    using Runs::Runs;
    CycleForm *form = nullptr;
    RunOutcome send(const RunRequest &request) override;
    RunOutcome receive(const RunRequest &request) override;
    RunOutcome DelajKroge() override;
};

class CycleForm : public TestForm {
public:
    CycleForm()
        : TestForm([](RunHost &host, Messages &messages) { return std::make_unique<CycleRuns>(host, messages); })
    {
        static_cast<CycleRuns &>(runs()).form = this;
    }

    // On: the transfer runs only record what they were given.
    bool recordRuns = false;
    std::vector<RunRecord> started;
    int cycles = 0;
    std::function<void()> afterCycle;
    std::function<void()> beforeRun;

    std::string flagTexts()
    {
        std::string texts;
        for (const RunFlagFacts &facts : kRunFlags)
            texts += options().flags[facts.flag] ? '1' : '0';
        return texts;
    }
    std::vector<std::string> redBoxes() const
    {
        std::vector<std::string> red;
        for (const QCheckBox *box :
            {CheckIdVnos, CheckIDpreverjanje, CheckPosACTIVE, CheckProgOutACT, CheckSprACTIVE, CheckProgInACT})
            if (box->styleSheet().contains(QLatin1String("#ff0000")))
                red.push_back(box->objectName().toStdString());
        return red;
    }

    // True when the run was recorded instead of performed.
    bool record(const char *command)
    {
        if (beforeRun)
            beforeRun();
        if (!recordRuns)
            return false;
        const RunState &state = runState();
        RunRecord r;
        r.command = command;
        r.listName = QFileInfo(state.listPath).fileName().toStdString();
        r.listText = QFile::exists(state.listPath) ? readFile(state.listPath.toStdString()) : std::string();
        r.flags = flagTexts();
        r.maskLabel = lblIZPIS->text().toStdString();
        r.redBoxes = redBoxes();
        r.listMode = state.listMode;
        const QString status = options().programDir + QStringLiteral("OKVSE.DAT");
        r.statusFile = QFile::exists(status) ? readFile(status.toStdString()) : std::string();
        started.push_back(r);
        return true;
    }
};

inline RunOutcome CycleRuns::send(const RunRequest &request)
{
    return form->record("VEN") ? RunOutcome::GoOn : Runs::send(request);
}
inline RunOutcome CycleRuns::receive(const RunRequest &request)
{
    return form->record("NOT") ? RunOutcome::GoOn : Runs::receive(request);
}
inline RunOutcome CycleRuns::DelajKroge()
{
    if (Runs::DelajKroge() == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    ++form->cycles;
    if (form->afterCycle)
        form->afterCycle();
    return RunOutcome::GoOn;
}

class CycleTest : public DalvexTest {
protected:
    void SetUp() override
    {
        DalvexTest::SetUp();
        pointPortOneNowhere();
    }
    void TearDown() override
    {
        m_sims.clear(); // stopped before their links' directories go
        DalvexTest::TearDown();
    }

    std::string homeText() const { return programDir().toStdString(); }

    // Starts norvisim with `args` on a link of its own and points port
    // `port` at it.
    NorvisimProcess &startTerminal(std::vector<std::string> args, int port = 1)
    {
        const fs::path dir = root() / ("sim" + std::to_string(port));
        fs::create_directories(dir);
        auto sim = std::make_unique<NorvisimProcess>(std::move(args), dir);
        setEnv("ZUMO_COM" + std::to_string(port), sim->linkPath().string());
        m_sims.push_back(std::move(sim));
        return *m_sims.back();
    }

    bool logged(const std::string &what) const { return log().find(what) != std::string::npos; }

    // A shell script that records its start in `marker` (beside it).
    void writeProgram(const fs::path &path, const std::string &marker)
    {
        fs::create_directories(path.parent_path());
        writeFile(path, "#!/bin/sh\necho started > \"" + (path.parent_path() / marker).string() + "\"\n");
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    }

private:
    std::vector<std::unique_ptr<NorvisimProcess>> m_sims;
};

} // namespace dalvex::test
