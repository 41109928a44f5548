// A main window in the test's own process, with a fresh program directory
// (its name holds a blank), batch mode on and a shutdown that ends the
// test's call instead of the process; plus helpers that look into archives
// with the system's unzip tools.
#pragma once

#include "form_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace dalvex::test {

class TestForm : public FormMain {
public:
    TestForm() { endProcess = [](int) {}; }
    void beep() override { ++beeps; }
    int beeps = 0;
};

struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a system tool for at most 10 s.
inline ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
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

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        home = m_root.filePath(QStringLiteral("program dir")) + u'/';
        const QString config = m_root.filePath(QStringLiteral("config"));
        const QString runtime = m_root.filePath(QStringLiteral("run"));
        for (const QString &dir : {home, config, runtime, home + QStringLiteral("ARHIV")})
            ASSERT_TRUE(QDir().mkpath(dir));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("DALVEX_HOME", home.toLocal8Bit());
        qputenv("DALVEX_BATCH", "1");
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

        form = std::make_unique<TestForm>();
        form->options().programDir = home;
        form->options().archiveDir = home + QStringLiteral("ARHIV/");
        form->messages().programDir = home;
        form->runState().workDirSend = home;
        form->runState().workDirReceive = home;
    }

    QString root() const { return m_root.path() + u'/'; }
    QString archiveDir() const { return home + QStringLiteral("ARHIV/"); }
    QString log() const { return QString::fromUtf8(readBytes(home + QStringLiteral("LOG.txt"))); }
    // Everything in the archive folder, hidden files included.
    QStringList archiveFolder() const
    {
        return QDir(archiveDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString home; // program directory, ends in "/"
    std::unique_ptr<TestForm> form;

private:
    QTemporaryDir m_root;
};

} // namespace dalvex::test
