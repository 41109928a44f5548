// The real program in batch mode: the identity prompt reads standard input,
// and a send list from the command line reaches the terminal.
#include "norvisim_process.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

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

    // Exit code of Dalvex with `items`, `input` on its standard input; its
    // output is kept in `out` and `errors`. Headless: no display and no
    // platform named, as under cron.
    int run(const QStringList &items, const QByteArray &input, const QString &port)
    {
        QProcess dalvex;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DALVEX_HOME"), path("home") + QLatin1Char('/'));
        env.insert(QStringLiteral("DALVEX_BATCH"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        if (headless) {
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        env.insert(QStringLiteral("ZUMO_COM1"), port);
        dalvex.setProcessEnvironment(env);
        dalvex.start(QStringLiteral(DALVEX_PATH), items);
        if (!dalvex.waitForStarted(10000))
            return -2;
        dalvex.write(input);
        dalvex.closeWriteChannel();
        const bool finished = dalvex.waitForFinished(30000);
        if (!finished) {
            dalvex.kill();
            dalvex.waitForFinished(5000);
        }
        out = dalvex.readAllStandardOutput();
        errors = dalvex.readAllStandardError();
        if (!finished)
            return -1;
        return dalvex.exitStatus() == QProcess::NormalExit ? dalvex.exitCode() : -1;
    }

    bool headless = false;
    QByteArray out, errors;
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

TEST_F(DalvexRun, HeadlessBatchSendListEndsZeroAndSaysSoOnStderr)
{
    headless = true;
    writeFile(home() / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(home() / "ONE.DAT", "12345\r\n");
    NorvisimProcess sim({"--receive", terminal().string(), "--timeout", "10"}, m_root.path());
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "",
                  QString::fromStdString(sim.linkPath().string())),
              0)
        << errors.toStdString();
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(readFile(terminal() / "ONE.DAT"), "12345\r\n");
    const QRegularExpression line(QStringLiteral(
        "^Dalvex: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d 0 Er_NOERROR ONE\\.DAT -> .*/ONE\\.DAT: "
        "Prenos uspesno koncan\\.$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(QString::fromLocal8Bit(errors)).hasMatch()) << errors.toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(errors).count(QStringLiteral("Dalvex: ")), 1) << errors.toStdString();
}

TEST_F(DalvexRun, HeadlessBatchFailureNamesItsCodeOnStderrAndEndsOne)
{
    headless = true;
    writeFile(home() / "ZAL.VEN", "ONE.DAT;+F5\r\n");
    writeFile(home() / "ONE.DAT", "12345\r\n");
    EXPECT_EQ(run({QStringLiteral("ZAL.VEN"), QStringLiteral("0")}, "", path("no-port")), 1);
    const QRegularExpression line(
        QStringLiteral("^Dalvex: \\S+ \\S+ 75 Er_COMOPEN .*ONE\\.DAT: Ne morem odpreti COM vrat! \\(75\\)$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(QString::fromLocal8Bit(errors)).hasMatch()) << errors.toStdString();
}

struct AnswerCase {
    const char *name;
    const char *argument;
    const char *startOfAnswer;
};

class AnsweredWithoutDisplay : public DalvexRun, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnsweredWithoutDisplay, OnStdoutWithExitZero)
{
    headless = true;
    const AnswerCase &c = GetParam();
    EXPECT_EQ(run({QString::fromLatin1(c.argument)}, "", path("no-port")), 0);
    EXPECT_TRUE(out.startsWith(c.startOfAnswer)) << out.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_FALSE(fs::exists(home() / "LOG.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnsweredWithoutDisplay,
    ::testing::Values(AnswerCase{"help", "--help", "usage: Dalvex "}, AnswerCase{"short_help", "-h", "usage: Dalvex "},
                      AnswerCase{"version", "--version", "Dalvex " DALVEX_EXPECTED_VERSION "\n"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
