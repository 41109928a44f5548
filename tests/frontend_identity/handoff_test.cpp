// The office program before sending and after receiving: its copy into the
// working directory, its two arguments and working directory, the wait for
// its end with the window live, and the messages when it is missing.
#include "form_fixture.h"
#include "message_lookup.h"

#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

namespace dalvex::test {
namespace {

// Takes its time, then records what it was given where it was started.
const QByteArray kRecorder = "#!/bin/sh\n"
                             "sleep 0.3\n"
                             "{ echo \"$#\"; echo \"$1\"; echo \"$2\"; pwd; } > args.tmp\n"
                             "mv args.tmp args.txt\n";
// What an older copy in the working directory would do: record nothing.
const QByteArray kStaleCopy = "#!/bin/sh\nexit 3\n";

// The same file name is used in the program directory and in the working directory, is passed to
// runOfficeProgram, and appears in single quotes in the log when the program is missing.
const QString kProgram = QStringLiteral("office.sh");

// Gives each test a working directory under the sandbox root whose name contains a blank, so the
// tests show that a path with a blank reaches the program as one argument.
class HandoffTest : public ProgramDirFormTest {
protected:
    void SetUp() override
    {
        ProgramDirFormTest::SetUp();
        workDir = rootText() + QStringLiteral("work dir/R7/");
        ASSERT_TRUE(QDir().mkpath(workDir));
    }

    // Writes the script as kProgram in dir. With executable false, the file exists but cannot be
    // started, which is the NotExecutable case.
    void placeProgram(const QString &dir, const QByteArray &script, bool executable = true)
    {
        writeText(dir + kProgram, script);
        // setPermissions replaces every permission bit, so the file ends up with owner bits only:
        // read and write, plus execute when asked.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(dir + kProgram, permissions));
    }

    // Sets only the flag for the direction under test: OwnSendDir when sending, OwnReceiveDir when
    // receiving.
    void setOwnDirectory(bool sending, bool on)
    {
        form->options().flags[sending ? RunFlag::OwnSendDir : RunFlag::OwnReceiveDir] = on;
    }

    QString workDir; // holds a blank, ends in "/"
};

// ownDirectory means the program is copied from the program directory into workDir before it runs.
// identity goes into idEntered, and an empty one costs the record a line.
struct HandoffCase {
    const char *name;
    bool sending;
    bool ownDirectory;
    const char *identity;
};
void PrintTo(const HandoffCase &row, std::ostream *os) { *os << row.name; }

// Each direction runs once with the copy and once in place. Sending rows carry "R7" and receiving
// rows an empty identity.
const HandoffCase kHandoffCases[] = {
    {"sending_copied_with_identity", true, true, "R7"},
    {"receiving_copied_empty_identity", false, true, ""},
    {"sending_in_working_directory", true, false, "R7"},
    {"receiving_in_working_directory_empty_identity", false, false, ""},
};

class ProgramRun : public HandoffTest, public ::testing::WithParamInterface<HandoffCase> { };

TEST_P(ProgramRun, GetsDirectoryAndIdentityAndIsWaitedFor)
{
    const HandoffCase &c = GetParam();
    setOwnDirectory(c.sending, c.ownDirectory);
    if (c.ownDirectory) {
        placeProgram(programDir(), kRecorder);
        // The stale copy exits 3 and writes no record. If the copy did not overwrite it, args.txt
        // would be missing and the bytes check at the end would fail.
        placeProgram(workDir, kStaleCopy); // replaced by the copy
    } else {
        placeProgram(workDir, kRecorder);
    }
    form->runState().idEntered = QString::fromUtf8(c.identity);
    bool seenWaiting = false;
    // The recorder sleeps 0.3 s, so at 100 ms the program is still running. The timer can only
    // fire during runOfficeProgram if that call keeps processing events.
    QTimer::singleShot(100, [&] { seenWaiting = form->runState().waitingForProgram; });

    ASSERT_TRUE(form->runs().runOfficeProgram(c.sending, kProgram, workDir)) << logText().toStdString();

    // The wait ended only after the program had written its record.
    const QStringList args =
        QString::fromUtf8(readBytes(workDir + QStringLiteral("args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    // The record holds $#, $1, $2 and pwd, and SkipEmptyParts drops an empty $2. For "R7" the
    // lines are "2", workDir, "R7", pwd (4). For an empty identity they are "2", workDir, pwd (3).
    ASSERT_EQ(args.size(), c.identity[0] ? 4 : 3) << args.join(u'|').toStdString();
    // "2" even with an empty identity: the empty second argument is still passed.
    EXPECT_EQ(args[0], QStringLiteral("2"));
    EXPECT_EQ(args[1], workDir);
    if (c.identity[0]) {
        EXPECT_EQ(args[2], QString::fromUtf8(c.identity));
    }
    // Compared as canonical paths because pwd can differ from workDir in form, for example in the
    // trailing "/".
    EXPECT_EQ(QFileInfo(args.last()).canonicalFilePath(), QFileInfo(workDir).canonicalFilePath());
    EXPECT_TRUE(seenWaiting);
    EXPECT_FALSE(form->runState().waitingForProgram);
    EXPECT_FALSE(form->messages().errorFlag);
    // Without the own-directory flag this is the file placed there. With it, the copy has replaced
    // kStaleCopy.
    EXPECT_EQ(readBytes(workDir + kProgram), kRecorder);
}

INSTANTIATE_TEST_SUITE_P(Directions, ProgramRun, ::testing::ValuesIn(kHandoffCases),
    [](const auto &row) { return std::string(row.param.name); });

struct QuickEndCase {
    const char *name;
    bool sending;
    const char *script;
};
void PrintTo(const QuickEndCase &row, std::ostream *os) { *os << row.name; }

// The scripts end at once, with status 7, or by sending SIGKILL to themselves.
const QuickEndCase kQuickEndCases[] = {
    {"sending_ends_at_once", true, "#!/bin/sh\nexit 0\n"},
    {"receiving_ends_at_once", false, "#!/bin/sh\nexit 0\n"},
    {"ends_with_failure_status", true, "#!/bin/sh\nexit 7\n"},
    {"ends_by_a_signal", false, "#!/bin/sh\nkill -9 $$\n"},
};

class QuickEnd : public HandoffTest, public ::testing::WithParamInterface<QuickEndCase> { };

// However the program ended, the run goes on.
TEST_P(QuickEnd, RunGoesOn)
{
    const QuickEndCase &c = GetParam();
    // The program runs in place, so only the script in workDir matters.
    setOwnDirectory(c.sending, false);
    placeProgram(workDir, c.script);
    // runOfficeProgram returns true and raises no error whatever the exit status, even for a
    // signal.
    EXPECT_TRUE(form->runs().runOfficeProgram(c.sending, kProgram, workDir));
    EXPECT_FALSE(form->runState().waitingForProgram);
    EXPECT_FALSE(form->messages().errorFlag);
}

INSTANTIATE_TEST_SUITE_P(Programs, QuickEnd, ::testing::ValuesIn(kQuickEndCases),
    [](const auto &row) { return std::string(row.param.name); });

// Nowhere places no file at all. NotExecutable places the recorder in workDir without its execute
// bit.
enum class Present { Nowhere, NotExecutable };

struct MissingCase {
    const char *name;
    bool sending;
    bool ownDirectory;
    Present present;
    int message;
};
void PrintTo(const MissingCase &row, std::ostream *os) { *os << row.name; }

// A failed copy gives 24 when sending and 26 when receiving. A failed start gives 23 or 25. A file
// that cannot be executed is reported like a missing one (23).
const MissingCase kMissingCases[] = {
    {"sending_copy_missing", true, true, Present::Nowhere, 24},
    {"receiving_copy_missing", false, true, Present::Nowhere, 26},
    {"sending_start_missing", true, false, Present::Nowhere, 23},
    {"receiving_start_missing", false, false, Present::Nowhere, 25},
    {"sending_not_executable", true, false, Present::NotExecutable, 23},
};

class MissingProgram : public HandoffTest, public ::testing::WithParamInterface<MissingCase> { };

TEST_P(MissingProgram, ShowsItsMessageAndEndsTheRun)
{
    const MissingCase &c = GetParam();
    setOwnDirectory(c.sending, c.ownDirectory);
    if (c.present == Present::NotExecutable)
        placeProgram(workDir, kRecorder, false);

    // In the own-directory rows the program directory has no kProgram, so the copy step fails.
    EXPECT_FALSE(form->runs().runOfficeProgram(c.sending, kProgram, workDir));

    const QString logged = logText();
    EXPECT_TRUE(logged.contains(logEntryHead(c.message))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(u'\'' + kProgram + u'\''));
    EXPECT_TRUE(form->messages().errorFlag);
    EXPECT_FALSE(form->runState().waitingForProgram);
    // No record means no program ran.
    EXPECT_FALSE(QFile::exists(workDir + QStringLiteral("args.txt")));
}

INSTANTIATE_TEST_SUITE_P(Programs, MissingProgram, ::testing::ValuesIn(kMissingCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test
