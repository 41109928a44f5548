// IzpisNAPAK: the log entry, the flags, the box, and the 500000-byte rule.
#include "message_lookup.h"
#include "recording_sink.h"
#include "scoped_env.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <ostream>
#include <utility>

#include <sys/stat.h>

namespace dalvex::test {
namespace {

using IzpisNAPAK = MessagesFixture;

// An ordinary entry: logged, errorFlag set, one beep and one Critical box; outside batch mode
// nothing goes to the text log.
TEST_F(IzpisNAPAK, LogsThreeLinesBeepsAndShowsTheBox)
{
    messages.IzpisNAPAK(3);
    // expectLog takes regular expressions, so the literal entry is escaped.
    expectLog({QRegularExpression::escape(logEntry(3))});
    EXPECT_TRUE(messages.errorFlag);
    EXPECT_EQ(sink.beeps, 1);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].title, messageTitle(3));
    EXPECT_EQ(sink.boxes[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(sink.textLog.isEmpty());
}

TEST_F(IzpisNAPAK, AppendsToAnExistingLogAndShowsLinesWithNewlines)
{
    // A log already present is appended to, never replaced.
    writeAll(logFile(), "earlier\r\n");
    messages.language = 1;
    messages.IzpisNAPAK(2);
    EXPECT_TRUE(log().startsWith(QStringLiteral("earlier\r\n")));
    // Language 1 selects the Croatian texts for both the log entry and the box.
    EXPECT_TRUE(log().endsWith(logEntry(2, {}, kCroatian))) << log().toStdString();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, screenTextOf(2, {}, kCroatian));
}

TEST_F(IzpisNAPAK, Entry7IsTitled17)
{
    messages.IzpisNAPAK(7);
    // The title comes from the catalogue, where entry 7 is titled 17, not from the number passed.
    EXPECT_EQ(messages.title, messageTitle(7));
    expectLog({QRegularExpression::escape(logEntry(7))});
}

TEST_F(IzpisNAPAK, LoggedOnlyEntryOpensNoBoxAndLeavesTheFlagClear)
{
    // A logged-only entry still beeps and is logged, but opens no box and does not set
    // suppressBoxes.
    messages.IzpisNAPAK(20);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_FALSE(messages.suppressBoxes);
    EXPECT_EQ(sink.beeps, 1);
    expectLog({QRegularExpression::escape(logEntry(20))});
}

TEST_F(IzpisNAPAK, Entry38RestoresTheSuppressionFlagItFound)
{
    messages.suppressBoxes = true;
    // Entry 38 leaves suppressBoxes as it found it, whether that was true or false, and shows no
    // box either way.
    messages.IzpisNAPAK(38);
    EXPECT_TRUE(messages.suppressBoxes);
    messages.suppressBoxes = false;
    messages.IzpisNAPAK(38);
    EXPECT_FALSE(messages.suppressBoxes);
    EXPECT_TRUE(sink.boxes.empty());
    expectLog({QRegularExpression::escape(logEntry(38)), QRegularExpression::escape(logEntry(38))});
}

TEST_F(IzpisNAPAK, SuppressedEntry6IsLoggedAndClearsTheFlag)
{
    messages.suppressBoxes = true;
    // Suppression covers one message: entry 6 is only logged and the flag is cleared, so the next
    // call shows the Exclamation box.
    messages.IzpisNAPAK(6);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_FALSE(messages.suppressBoxes);
    expectLog({QRegularExpression::escape(logEntry(6))});

    messages.IzpisNAPAK(6);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MessageIcon::Exclamation);
}

TEST_F(IzpisNAPAK, UnassignedOrOutOfRangeNumberRepeatsThePreviousMessage)
{
    // Entry 14 sets the texts first; 5 is a gap and 0 and 999 lie outside the catalogue, so each
    // later call shows and logs entry 14 again, giving four boxes and four entries.
    messages.IzpisNAPAK(14);
    const QString title = messages.title, text = messages.text;
    for (int n : {5, 0, 999}) {
        messages.IzpisNAPAK(n);
        EXPECT_EQ(messages.title, title);
        EXPECT_EQ(messages.text, text);
    }
    ASSERT_EQ(sink.boxes.size(), 4u);
    EXPECT_EQ(sink.boxes[3].title, messageTitle(14));
    EXPECT_EQ(log().count(logEntry(14)), 4);
}

TEST_F(IzpisNAPAK, UnknownLanguageKeepsThePreviousTexts)
{
    messages.IzpisNAPAK(3);
    // Language 2 has no texts, so after entry 21 the title of entry 3 remains.
    messages.language = 2;
    messages.IzpisNAPAK(21);
    EXPECT_EQ(messages.title, messageTitle(3));
}

TEST_F(IzpisNAPAK, Entry40KeepsTheTitleAndRecordsTheOptions)
{
    // Entry 40 has no title of its own, so whatever title is current goes into its log line.
    messages.title = QStringLiteral("ID terminala");
    messages.IzpisNAPAK(40, {.extraOptions = QStringLiteral("+F30 +X")});
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_FALSE(messages.suppressBoxes);
    // The logged line is " - ", the current title, then "Parametri=" and the extra options; each
    // "+" is escaped because this is a pattern.
    expectLog({QStringLiteral(" - ID terminala\r\nParametri=\\+F30 \\+X\r\n\r\n")});
}

TEST_F(IzpisNAPAK, ShownAlwaysOpensTheBoxWhileMessagesAreOnlyLogged)
{
    messages.suppressBoxes = true;
    // Show::Always opens the box despite suppressBoxes; Show::AsSet honours it. Either way the
    // flag is cleared afterwards.
    messages.IzpisNAPAK(Msg::WrongCycleLine, {}, Messages::Show::Always);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].title, messageTitle(33));
    EXPECT_FALSE(messages.suppressBoxes);

    messages.suppressBoxes = true;
    messages.IzpisNAPAK(Msg::WrongCycleLine, {}, Messages::Show::AsSet);
    EXPECT_EQ(sink.boxes.size(), 1u); // logged only
    EXPECT_FALSE(messages.suppressBoxes);
}

TEST_F(IzpisNAPAK, BatchModeWritesTheBoxToTextLog)
{
    // In batch mode the box goes to the text log instead, as title, newline, text, newline.
    messages.batchMode = true;
    messages.IzpisNAPAK(3);
    EXPECT_TRUE(sink.boxes.empty());
    ASSERT_EQ(sink.textLog.size(), 1);
    EXPECT_EQ(sink.textLog[0], messageTitle(3) + u'\n' + screenTextOf(3) + u'\n');
}

// A batch run says on stderr why it stopped, one line per message, the
// logged-only ones included: cron mail and the journal show the reason.
struct BatchMessageCase {
    const char *name;
    int number;
    int language;
};

class BatchMessage : public MessagesFixture, public ::testing::WithParamInterface<BatchMessageCase> { };

TEST_P(BatchMessage, IsOneLineOnStderr)
{
    const BatchMessageCase &c = GetParam();
    messages.batchMode = true;
    messages.language = c.language;
    ::testing::internal::CaptureStderr();
    messages.IzpisNAPAK(c.number);
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    // The line opens with "Dalvex: " and the stamp; the group captures the rest up to the line
    // end.
    const QRegularExpression line(QStringLiteral("^Dalvex: \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)\n$"));
    const QRegularExpressionMatch match = line.match(err);
    ASSERT_TRUE(match.hasMatch()) << err.toStdString();
    // "message <number> <title>: <text>", the text on one line, runs of
    // blanks and line ends as one blank.
    const QString text = messageText(c.number, {}, c.language).simplified();
    EXPECT_EQ(match.captured(1),
        QStringLiteral("message %1 %2: %3").arg(c.number).arg(messageTitle(c.number, c.language), text));
}

// Entry 20 is logged only, yet still gets its stderr line.
const BatchMessageCase kBatchMessageCases[] = {
    {"setup_fault_sl", 3, kSlovenian},
    {"install_fault_hr", 2, kCroatian},
    {"wrong_list_type_names_every_type", 15, kSlovenian},
    {"logged_only_entry", 20, kSlovenian},
};

INSTANTIATE_TEST_SUITE_P(Numbers, BatchMessage, ::testing::ValuesIn(kBatchMessageCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(IzpisNAPAK, InteractiveModeWritesNothingToStderr)
{
    ::testing::internal::CaptureStderr();
    messages.IzpisNAPAK(3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MessagesBatch, TakenFromTheEnvironment)
{
    RecordingSink sink;
    // The variable is read when Messages is constructed: batch is built while it is "1", then
    // emplace ends that ScopedEnv and starts one with no value before interactive is built.
    std::optional<zumo::test::ScopedEnv> variable(std::in_place, "DALVEX_BATCH", "1");
    const Messages batch(sink);
    variable.emplace("DALVEX_BATCH", std::nullopt);
    const Messages interactive(sink);
    EXPECT_TRUE(batch.batchMode);
    EXPECT_FALSE(interactive.batchMode);
}

TEST(LogTimestamp, IsDateBlankTime)
{
    const QString stamp = logTimestamp();
    // The stamp must match kStampPattern in full and also parse as yyyy.MM.dd hh:mm:ss, so an
    // impossible date such as 31 February fails even where the pattern matches.
    EXPECT_TRUE(QRegularExpression(u'^' + kStampPattern + u'$').match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyy.MM.dd hh:mm:ss")).isValid());
}

// The 500000-byte rule: the log is archived after the entry is appended, and
// deleted only when the archive took it.
enum class Hook { None, Archives, Fails };

// prefill is the number of bytes written to the log before the call; hook picks the archive
// function; archiveCalled and logKept are the expected outcome.
struct LogLimitCase {
    const char *name;
    qint64 prefill;
    Hook hook;
    bool archiveCalled;
    bool logKept;
};

// 400000 bytes plus one entry stays under the limit, while 500000 plus the entry is past it.
// Without a hook, or when the hook fails, the log is kept.
const LogLimitCase kLogLimitCases[] = {
    {"below_limit_with_hook", 400000, Hook::Archives, false, true},
    {"past_limit_archived_and_deleted", 500000, Hook::Archives, true, false},
    {"past_limit_archive_failed_kept", 500000, Hook::Fails, true, true},
    {"past_limit_without_hook_kept", 500000, Hook::None, false, true},
};

class LogLimit : public MessagesFixture, public ::testing::WithParamInterface<LogLimitCase> { };

TEST_P(LogLimit, ArchivesAndDeletesOnlyWhenArchived)
{
    const LogLimitCase &tc = GetParam();
    writeAll(logFile(), QByteArray(tc.prefill, 'x'));
    const QString archived = m_sendDir.filePath(QStringLiteral("LOG-archived.txt"));
    bool called = false;
    if (tc.hook != Hook::None) {
        // The hook gets the log's path and reports success; here success means the copy to
        // LOG-archived.txt worked.
        messages.archiveLog = [&](const QString &path) {
            called = true;
            EXPECT_EQ(path, logFile());
            if (tc.hook == Hook::Fails)
                return false;
            return QFile::copy(path, archived);
        };
    }
    messages.IzpisNAPAK(3);
    EXPECT_EQ(called, tc.archiveCalled);
    EXPECT_EQ(QFileInfo::exists(logFile()), tc.logKept);
    const QString entryEnd = logEntry(3);
    if (tc.logKept) {
        // When kept, the old bytes come first and the new entry last: nothing is trimmed.
        EXPECT_TRUE(log().startsWith(QString(tc.prefill, u'x')));
        EXPECT_TRUE(log().endsWith(entryEnd));
    } else {
        // The entry went into the archived copy; the next one starts a new log.
        EXPECT_TRUE(QString::fromUtf8(readAll(archived)).endsWith(entryEnd));
        // With the old log deleted, this second entry starts a fresh log holding only itself.
        messages.IzpisNAPAK(3);
        expectLog({QRegularExpression::escape(logEntry(3))});
    }
    // Each call opens one box, so the extra call in the deleted case gives two.
    EXPECT_EQ(sink.boxes.size(), tc.logKept ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LogLimit, ::testing::ValuesIn(kLogLimitCases), [](const auto &row) { return std::string(row.param.name); });

// Something else standing at LOG.txt: the message is still shown, a warning
// goes to stderr and the log pane, and nothing is written through it, waited
// for (a FIFO without a reader would block an ordinary open for ever; the
// test's time limit catches that) or removed by the 500000-byte rule.
struct NotALogCase {
    const char *name;
    void (*place)(const QString &log, const QString &victim);
};
// GoogleTest prints the parameter by this name; the function pointer alone would give nothing
// readable.
void PrintTo(const NotALogCase &c, std::ostream *os) { *os << c.name; }

// Each case puts something other than a regular file at the log path; the symlinks point at a
// 600000-byte victim, beyond the limit, or at a name that would appear if the link were followed.
const NotALogCase kNotALogCases[] = {
    {"fifo", [](const QString &log, const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(log), 0600), 0); }},
    {"symlink_to_a_big_file", [](const QString &log, const QString &victim) { ASSERT_TRUE(QFile::link(victim, log)); }},
    {"dangling_symlink",
        [](const QString &log, const QString &victim) {
            ASSERT_TRUE(QFile::link(victim + QStringLiteral(".new"), log));
        }},
    {"directory", [](const QString &log, const QString &) { ASSERT_TRUE(QDir().mkdir(log)); }},
};

class NotALog : public MessagesFixture, public ::testing::WithParamInterface<NotALogCase> { };

TEST_P(NotALog, IsLeftAloneAndReported)
{
    const QString victim = m_sendDir.filePath(QStringLiteral("victim.txt"));
    const QByteArray victimBytes(600000, 'v');
    writeAll(victim, victimBytes);
    GetParam().place(logFile(), victim);
    const QFileInfo before(logFile());
    bool archived = false;
    // The assignment yields true, so the hook records any call and reports success.
    messages.archiveLog = [&](const QString &) { return archived = true; };

    messages.IzpisNAPAK(3);
    // PrikazRETgreske with code 0 adds a second entry through the same log path; its report must
    // still reach the pane, and the warning must not repeat.
    messages.PrikazRETgreske(0, QStringLiteral("A.DAT"), QStringLiteral("/d/"));

    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].title, messageTitle(3));
    ASSERT_FALSE(sink.textLog.isEmpty());
    EXPECT_TRUE(sink.textLog[0].contains(QStringLiteral("cannot write"))) << sink.textLog[0].toStdString();
    EXPECT_EQ(sink.textLog.filter(QStringLiteral("cannot write")).size(), 1); // once, not per entry
    EXPECT_TRUE(sink.textLog.last().contains(QStringLiteral("Prenos uspesno koncan.")));
    EXPECT_FALSE(archived);
    // The victim keeps its 600000 bytes and no ".new" file appears, so no link was followed for
    // writing.
    EXPECT_EQ(readAll(victim), victimBytes);
    EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral(".new")));
    const QFileInfo after(logFile());
    // Whatever stood at the log path is of the same kind afterwards and still there, a dangling
    // link counting as present.
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_TRUE(after.isSymLink() || after.exists());
}

INSTANTIATE_TEST_SUITE_P(
    LogTxt, NotALog, ::testing::ValuesIn(kNotALogCases), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test
