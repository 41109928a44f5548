// The main-window tests' window: DalvexTest's sandbox and a window whose runs
// only record which run the command line started.
#pragma once

#include "dalvex_test.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace dalvex::test {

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

// The window with its runs recorded instead of performed.
class ProbeForm : public TestForm {
public:
    ProbeForm()
        : TestForm([](RunHost &host, Messages &messages) { return std::make_unique<ProbeRuns>(host, messages); })
        , started(static_cast<ProbeRuns &>(runs()).started)
    { }
    void closeByWindowSystem()
    {
        QCloseEvent event;
        closeEvent(&event);
    }

    QStringList &started;
};

using FormTest = DalvexTest;

} // namespace dalvex::test
