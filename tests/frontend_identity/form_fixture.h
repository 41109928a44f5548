// The window tests of the identity check, the office program hand-off and
// archiving: DalvexTest's sandbox with a blank in the program directory's
// name and its archive folder, and a window set up for that directory without
// a start-up; plus the system's unzip tools to look into archives.
#pragma once

#include "child_process.h"
#include "dalvex_test.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <chrono>
#include <memory>

namespace dalvex::test {

struct ToolRun {
    int exitCode = -1;
    QString output; // stdout and stderr
};

// Runs a system tool found on PATH for at most 10 s.
inline ToolRun runTool(const char *program, const QStringList &arguments)
{
    std::vector<std::string> argv{"/usr/bin/env", program};
    for (const QString &argument : arguments)
        argv.push_back(argument.toStdString());
    const zumo::test::ChildResult run = zumo::test::runChild(
        {.argv = std::move(argv), .err = zumo::test::ChildStream::Merge}, std::chrono::seconds(10));
    return {run.exitCode, QString::fromStdString(run.output)};
}

// What `unzip -p` writes for `archive`: the bytes of its entries.
inline QByteArray unpacked(const QString &archive)
{
    const zumo::test::ChildResult run = zumo::test::runChild(
        {.argv = {"/usr/bin/env", "unzip", "-p", archive.toStdString()}, .err = zumo::test::ChildStream::Discard},
        std::chrono::seconds(10));
    return QByteArray::fromStdString(run.output);
}

inline void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class ProgramDirFormTest : public DalvexTest {
protected:
    ProgramDirFormTest()
        : DalvexTest("program dir")
    { }

    void SetUp() override
    {
        DalvexTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(archiveDir()));
        form = std::make_unique<TestForm>();
        form->options().programDir = programDir();
        form->options().archiveDir = archiveDir();
        form->messages().programDir = programDir();
        form->runState().workDirSend = programDir();
        form->runState().workDirReceive = programDir();
    }
    void TearDown() override
    {
        form.reset();
        DalvexTest::TearDown();
    }

    QString rootText() const { return text(root()) + u'/'; }
    QString archiveDir() const { return programDir() + QStringLiteral("ARHIV/"); }
    // Everything in the archive folder, hidden files included.
    QStringList archiveFolder() const
    {
        return QDir(archiveDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<TestForm> form;
};

} // namespace dalvex::test
