// The terminal identity check. Mode 2 takes the identity from "id.dat";
// mode 1 sends "id.dat" to a terminal and compares the "id1.dat" it sends
// back, with the real engine and two simulated terminals: one receives
// "id.dat", the other sends the answer. The engine opens the port anew for
// each transfer, so the port's link is moved to the second terminal while
// the first transfer runs.
#include "form_fixture.h"
#include "message_lookup.h"
#include "norvisim_process.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <optional>

namespace dalvex::test {
namespace {

namespace fs = std::filesystem;
using zumo::test::NorvisimProcess;
using zumo::test::ScopedEnv;

class IdentityTest : public ProgramDirFormTest {
protected:
    // CheckTerminalId, its outcome acted on as the window does; the exit
    // code when the program ended, else -1.
    int check(int mode)
    {
        try {
            if (form->runs().CheckTerminalId(mode) == RunOutcome::EndProgram)
                form->Form_Unload();
        } catch (const ProgramEnd &end) {
            return end.exitCode;
        }
        return -1;
    }
};

struct FromFileCase {
    const char *name;
    const char *fileName;
    QByteArray content;
    const char *identity;
};
void PrintTo(const FromFileCase &row, std::ostream *os) { *os << row.name; }

const FromFileCase kFromFileCases[] = {
    {"code_blank_further_text", "id.dat", "R7 ROUTE 12      \r\n", "R7"},
    {"code_alone", "id.dat", "ABC\r\n", "ABC"},
    {"line_feed_only_and_second_line", "id.dat", "X1\nY2 Z\n", "X1"},
    {"upper_case_file_name", "ID.DAT", "K9 K\r\n", "K9"},
};

class FromIdFile : public IdentityTest, public ::testing::WithParamInterface<FromFileCase> { };

TEST_P(FromIdFile, FirstWordBecomesTheIdentity)
{
    const FromFileCase &c = GetParam();
    writeText(programDir() + QString::fromUtf8(c.fileName), c.content);
    EXPECT_EQ(check(2), -1) << logText().toStdString();
    EXPECT_EQ(form->runState().idRead, QString::fromUtf8(c.identity));
    EXPECT_EQ(form->runState().idEntered, QString::fromUtf8(c.identity));
    EXPECT_FALSE(form->messages().errorFlag);
}

INSTANTIATE_TEST_SUITE_P(Mode2, FromIdFile, ::testing::ValuesIn(kFromFileCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(IdentityTest, Mode2WithoutIdFileShows28AndCloses)
{
    EXPECT_EQ(check(2), 1);
    EXPECT_TRUE(logText().contains(messageTitle(28)));
}

// The identity names a directory of the run: a path in it is refused.
TEST_F(IdentityTest, Mode2IdentityThatIsAPathShows30AndCloses)
{
    writeText(programDir() + QStringLiteral("id.dat"), "../../elsewhere ROUTE\r\n");
    EXPECT_EQ(check(2), 1);
    EXPECT_TRUE(logText().contains(messageTitle(30)));
    EXPECT_TRUE(form->runState().idEntered.isEmpty());
}

// Both transfers fail (no terminal): their results are shown, and the check
// ends in 28 because no answer arrived; an answer left from before does not
// stand in for it.
TEST_F(IdentityTest, Mode1WithoutTerminalShowsBothResultsThen28)
{
    const ScopedEnv port("ZUMO_COM1", (fs::path(rootText().toStdString()) / "no-such-port").string());
    writeText(programDir() + QStringLiteral("ID1.DAT"), "ABC\r\n");
    form->runState().idEntered = QStringLiteral("ABC");
    form->settingsPanel().updatePortOptions();

    EXPECT_EQ(check(1), 1);

    const QString logged = logText();
    EXPECT_EQ(logged.count(QStringLiteral(" - RET PRIKAZ")), 2) << logged.toStdString();
    EXPECT_FALSE(logged.contains(resultHeading(0)));
    EXPECT_TRUE(logged.contains(messageTitle(28)));
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("ID1.DAT")));
}

struct TerminalCase {
    const char *name;
    QByteArray answer;              // the first line of the terminal's file
    const char *announcedAs;        // the name the terminal sends it under, or null
    int exitCode;                   // -1: the check passed
    int message;                    // the catalogue message logged when it failed
    const char *standing = nullptr; // a file of the program directory the announced name would hit
};
void PrintTo(const TerminalCase &row, std::ostream *os) { *os << row.name; }

const TerminalCase kTerminalCases[] = {
    {"matching_identity", "R7 ROUTE 5", nullptr, -1, 0},
    {"other_identity", "R8 ROUTE 5", nullptr, 1, 29},
    {"lower_case_answer", "r7", nullptr, 1, 29},
    // An answer under another name is not taken: "id1.dat" is missing (28),
    // and no file of the program directory is touched.
    {"answer_under_another_name", "R7", "OTHER.DAT", 1, 28},
    {"announced_as_the_program", "R7", "DALVEX", 1, 28, "Dalvex"},
    {"announced_as_a_cycle_file", "R7", "DAY.KRG", 1, 28, "day.krg"},
};

class WithTerminal : public IdentityTest, public ::testing::WithParamInterface<TerminalCase> { };

TEST_P(WithTerminal, SendsIdFileAndComparesTheAnswer)
{
    const TerminalCase &c = GetParam();
    const fs::path base = rootText().toStdString();
    const fs::path terminalDir = base / "terminal";
    const fs::path answer = base / "answer" / "id1.dat";
    fs::create_directories(terminalDir);
    fs::create_directories(answer.parent_path());
    fs::create_directories(base / "receiver");
    fs::create_directories(base / "sender");
    writeText(QString::fromStdString(answer.string()), c.answer.leftJustified(30, ' ') + "\r\n");

    NorvisimProcess receiver({"--receive", terminalDir.string()}, base / "receiver");
    std::vector<std::string> sendArgs{"--send", answer.string(), "--fields", "30"};
    if (c.announcedAs)
        sendArgs.insert(sendArgs.end(), {"--name", c.announcedAs});
    NorvisimProcess sender(sendArgs, base / "sender");

    const fs::path port = base / "port";
    fs::create_symlink(receiver.linkPath(), port);
    const ScopedEnv portEnv("ZUMO_COM1", port.string());
    // Once the engine talks to the first terminal it holds that port open;
    // from then on the link leads to the second one.
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (receiver.count("rx") == 0)
            return;
        const fs::path next = base / "port.next";
        fs::create_symlink(sender.linkPath(), next);
        fs::rename(next, port);
        mover.stop();
    });
    mover.start(5);

    const QByteArray standingBytes = "#!/bin/sh\necho standing\n";
    const QString standing = c.standing ? programDir() + QString::fromUtf8(c.standing) : QString();
    if (c.standing) {
        writeText(standing, standingBytes);
        QFile::setPermissions(standing, QFile::permissions(standing) | QFile::ExeOwner);
    }

    form->runState().idEntered = QStringLiteral("R7");
    form->settingsPanel().updatePortOptions();
    EXPECT_EQ(check(1), c.exitCode) << logText().toStdString();
    if (c.standing) {
        EXPECT_EQ(readBytes(standing), standingBytes);
    } else if (c.announcedAs) {
        EXPECT_FALSE(
            QDir(programDir()).entryList(QDir::Files).contains(QString::fromUtf8(c.announcedAs), Qt::CaseInsensitive));
    }
    mover.stop();

    EXPECT_EQ(receiver.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(zumo::test::readFile(terminalDir / "ID.DAT"), "R7" + std::string(28, ' ') + "\r\n");
    const QString logged = logText();
    EXPECT_TRUE(logged.contains(QStringLiteral("ID.DAT -> ID.DAT"))) << logged.toStdString();
    if (c.exitCode == -1) {
        EXPECT_EQ(form->runState().idRead, QStringLiteral("R7"));
        EXPECT_EQ(logged.count(resultHeading(0)), 2);
        EXPECT_TRUE(logged.contains(QStringLiteral("ID1.DAT -> ID1.DAT")));
        EXPECT_FALSE(form->messages().errorFlag);
    } else {
        EXPECT_TRUE(logged.contains(logEntryHead(c.message))) << logged.toStdString();
        // A wrong identity is shown beside the one entered.
        if (c.message == 29) {
            EXPECT_TRUE(logged.contains(messageText(
                29, {.idEntered = QStringLiteral("R7"), .idRead = QString::fromUtf8(c.answer).section(u' ', 0, 0)})))
                << logged.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Mode1, WithTerminal, ::testing::ValuesIn(kTerminalCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test
