// The real program in batch mode: the identity prompt reads standard input,
// and a send list from the command line reaches the terminal.
#include "norvisim_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using zumo::test::NorvisimProcess;
using zumo::test::readFile;
using zumo::test::TempDir;
using zumo::test::writeFile;

class DalvexRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *d : {"home", "config", "run", "terminal"})
            fs::create_directories(m_root.path() / d);
        fs::permissions(m_root.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    fs::path home() const { return m_root.path() / "home"; }
    fs::path terminal() const { return m_root.path() / "terminal"; }
    QString path(const char *d) const { return QString::fromStdString((m_root.path() / d).string()); }

    // Exit code of Dalvex with `items`, `input` on its standard input.
    int run(const QStringList &items, const QByteArray &input, const QString &port)
    {
        QProcess dalvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DALVEX_HOME"), path("home") + QLatin1Char('/'));
        env.insert(QStringLiteral("DALVEX_BATCH"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZUMO_COM1"), port);
        dalvex.setProcessEnvironment(env);
        dalvex.start(QStringLiteral(DALVEX_PATH), items);
        if (!dalvex.waitForStarted(10000))
            return -2;
        dalvex.write(input);
        dalvex.closeWriteChannel();
        if (!dalvex.waitForFinished(30000)) {
            dalvex.kill();
            dalvex.waitForFinished(5000);
            return -1;
        }
        return dalvex.exitStatus() == QProcess::NormalExit ? dalvex.exitCode() : -1;
    }

    TempDir m_root;
};

TEST_F(DalvexRun, IdentityAnsweredOnStdinChoosesTheSubdirectoryOfTheSend)
{
    fs::create_directories(home() / "AB1");
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\n");
    writeFile(home() / "AB1" / "ZAL.DAT", "12345\r\n");
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("2")}, "ab1\n",
                  QString::fromStdString(sim.linkPath().string())),
              0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(terminal() / "ZAL.DAT"), "12345\r\n");
    EXPECT_EQ(readFile(home() / "AB1" / "ZAL.DAT"), "");
    EXPECT_EQ(readFile(home() / "AB1" / "ZALOK.DAT"), "1\r\n");
}

TEST_F(DalvexRun, EndOfInputAtThePromptIsMessage20)
{
    writeFile(home() / "ZAL.VEN", "ZAL.DAT;+F5\r\n");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("2")}, "", path("no-port")), 1);
    const std::string log = readFile(home() / "LOG.txt");
    EXPECT_NE(log.find("VNOS PODATKOV 20"), std::string::npos) << log;
    EXPECT_EQ(log.find("RET PRIKAZ"), std::string::npos);
}

} // namespace
