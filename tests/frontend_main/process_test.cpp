// The real Dalvex program as a script would run it: exit codes, LOG.txt and
// the settings file it leaves behind.
#include "child_process.h"
#include "message_lookup.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using dalvex::test::logEntryHead;
using dalvex::test::messageTitle;
using dalvex::test::settingsFilePath;
using zumo::test::ChildEnvironment;
using zumo::test::runChild;

// run reports -1 when the program does not end within this limit.
constexpr std::chrono::seconds kRunLimit{20}; // a hung program fails the test

class DalvexProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // home is given to the program as DALVEX_HOME, and the tests read its LOG.txt there, so it
        // ends in "/".
        home = m_root.filePath(QStringLiteral("home")) + QLatin1Char('/');
        config = m_root.filePath(QStringLiteral("config"));
        runtime = m_root.filePath(QStringLiteral("run"));
        for (const QString &dir : {home, config, runtime})
            QDir().mkpath(dir);
        // The runtime directory gets owner-only permissions, as the lock rules expect of a runtime
        // directory of this user.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The offscreen platform lets the window start without a display. Each setting replaces
        // the inherited one.
        env = ChildEnvironment::inherited()
                  .set("QT_QPA_PLATFORM", "offscreen")
                  .set("DALVEX_BATCH", "1")
                  .set("DALVEX_HOME", home.toStdString())
                  .set("XDG_CONFIG_HOME", config.toStdString())
                  .set("XDG_RUNTIME_DIR", runtime.toStdString());
    }

    // Runs the program to its end; its exit code, or -1 when it did not end.
    int run(const QStringList &arguments, const QString &program = QStringLiteral(DALVEX_PATH))
    {
        std::vector<std::string> argv{program.toStdString()};
        for (const QString &argument : arguments)
            argv.push_back(argument.toStdString());
        // Every run gets the same environment, including any changes a test makes to env.
        return runChild({.argv = std::move(argv), .environment = env}, kRunLimit).exitCode;
    }

    QString iniPath() const { return settingsFilePath(config); }

    void store(const char *key, const char *value)
    {
        dalvex::test::storeSetting(config, key, QString::fromUtf8(value));
    }

    // dir must end in "/". A missing log gives an empty string.
    QString log(const QString &dir) const
    {
        QFile file(dir + QStringLiteral("LOG.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    QString home, config, runtime;
    ChildEnvironment env;

private:
    QTemporaryDir m_root;
};

TEST_F(DalvexProcessTest, OneItemEndsWithMessage32InTheLogFormat)
{
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN")}), 1);
    // The entry must start with a "yyyy.MM.dd hh:mm:ss" time stamp followed by message 32's head,
    // and the log must end in a blank line of CRLFs.
    const QRegularExpression entry(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}") +
            QRegularExpression::escape(logEntryHead(32)) + QStringLiteral(".*\\r\\n\\r\\n$"),
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(entry.match(log(home)).hasMatch()) << log(home).toStdString();
    // The first start stored every default.
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(dalvex::test::kSettingsGroup));
    EXPECT_EQ(settings.value(QStringLiteral("sLEFT")).toString(), QStringLiteral("1"));
    EXPECT_EQ(settings.value(QStringLiteral("sRIGHT")).toString(), QStringLiteral("115200"));
    // The first start stores 17 keys, and pX is not among them.
    EXPECT_EQ(settings.childKeys().size(), 17);
    EXPECT_FALSE(settings.contains(QStringLiteral("pX")));
}

TEST_F(DalvexProcessTest, WrongPortAndLanguageEndWithSlovenianMessage2)
{
    // Port 17 and language 2 are not accepted, so message 2 is logged in the default language, not
    // with its Croatian title.
    store("sLEFT", "17");
    store("sDOWN", "2");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}), 1);
    EXPECT_TRUE(log(home).contains(logEntryHead(2))) << log(home).toStdString();
    EXPECT_FALSE(log(home).contains(messageTitle(2, dalvex::test::kCroatian)));
}

TEST_F(DalvexProcessTest, ListRunEndsTheProgramWithoutMessages)
{
    // An empty send list: a run without a transfer (a missing one is message 8).
    QFile list(home + QStringLiteral("ZAL.VEN"));
    // Opening for writing and closing at once leaves an empty file.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    // An empty list ends the run with exit code 0 and no log entry.
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("-5")}), 0);
    EXPECT_TRUE(log(home).isEmpty()) << log(home).toStdString();
}

TEST_F(DalvexProcessTest, FiveItemsAreRefused)
{
    // Five command-line items are refused with message 14.
    EXPECT_EQ(run({"ZAL.VEN", "0", "1234", "COM3", "X"}), 1);
    EXPECT_TRUE(log(home).contains(logEntryHead(14)));
}

TEST_F(DalvexProcessTest, SecondCopyEndsAtOnceWithoutAnyMessage)
{
    QLockFile firstCopy(runtime + QStringLiteral("/Dalvex.lock"));
    // With the lock already held in the runtime directory, the program exits with 2 before logging
    // anything.
    ASSERT_TRUE(firstCopy.tryLock(0));
    EXPECT_EQ(run({}), 2);
    EXPECT_TRUE(log(home).isEmpty());
}

TEST_F(DalvexProcessTest, MissingEngineIsMessage3EvenWithACommandLine)
{
    // A copy of the program in a directory without the engine; the program
    // directory is then the copy's own directory.
    QTemporaryDir alone;
    ASSERT_TRUE(alone.isValid());
    const QString copy = alone.filePath(QStringLiteral("Dalvex"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DALVEX_PATH), copy));
    // Without DALVEX_HOME the program directory is the copy's own. Without LD_LIBRARY_PATH the
    // engine cannot be found there.
    env.unset("DALVEX_HOME").unset("LD_LIBRARY_PATH");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, copy), 1);
    const QString entries = log(alone.path() + QLatin1Char('/'));
    EXPECT_TRUE(entries.contains(logEntryHead(3))) << entries.toStdString();
    // The missing engine is reported before the command line is handled, so message 32 never
    // appears.
    EXPECT_FALSE(entries.contains(messageTitle(32)));
}

} // namespace
