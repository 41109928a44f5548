// Archiving of transferred files and of the log file: names, the single entry
// without directories as an independent reader sees it, the folder of each
// kind of file, nothing written when archiving is off, and failures that are
// logged and leave no partial archive.
#include "form_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dalvex::test {
namespace {

// The directory that ArhivaIN must take the file from.
enum class Source { Receive, Send, Program };

struct ArchiveCase {
    const char *name;
    const char *fileName;
    const char *direction;
    const char *terminalId;
    Source source;     // the directory the file must be taken from
    bool logArchiving; // archived as the log file, both check boxes off
    const char *archiveName;
};
void PrintTo(const ArchiveCase &row, std::ostream *os) { *os << row.name; }

// Expected names: a group of 8 digits, a dash, a group of 6 digits, then the terminal id, the
// direction and the file name without extension, ending ".ZIP". An empty id leaves two dashes
// together. The log file's archive begins "_LOG-" and ends "---LOG.ZIP".
const ArchiveCase kArchiveCases[] = {
    {"received_file_with_identity", "DATA.TXT", "IN", "R7", Source::Receive, false, R"(^\d{8}-\d{6}-R7-IN-DATA\.ZIP$)"},
    {"sent_file_without_identity", "ZAL.DAT", "OUT", "", Source::Send, false, R"(^\d{8}-\d{6}--OUT-ZAL\.ZIP$)"},
    {"okvse_from_program_directory", "OKVSE.dat", "IN", "R7", Source::Program, false,
        R"(^\d{8}-\d{6}-R7-IN-OKVSE\.ZIP$)"},
    {"ok_from_program_directory", "OK.dat", "OUT", "", Source::Program, false, R"(^\d{8}-\d{6}--OUT-OK\.ZIP$)"},
    {"name_without_extension", "DATA", "IN", "R7", Source::Receive, false, R"(^\d{8}-\d{6}-R7-IN-DATA\.ZIP$)"},
    {"log_file", "LOG.txt", "", "", Source::Program, true, R"(^_LOG-\d{8}-\d{6}---LOG\.ZIP$)"},
};

class ArchiveTest : public ProgramDirFormTest {
protected:
    void SetUp() override
    {
        // The base SetUp creates form, so it must run before form is configured here.
        ProgramDirFormTest::SetUp();
        // Working directories with blanks, apart from the program directory.
        form->runState().workDirReceive = rootText() + QStringLiteral("in dir/R7/");
        form->runState().workDirSend = rootText() + QStringLiteral("out dir/");
        ASSERT_TRUE(QDir().mkpath(form->runState().workDirReceive));
        ASSERT_TRUE(QDir().mkpath(form->runState().workDirSend));
    }

    QString directoryOf(Source source) const
    {
        switch (source) {
        case Source::Receive: return form->runState().workDirReceive;
        case Source::Send: return form->runState().workDirSend;
        case Source::Program: return programDir();
        }
        // Reached only for a value outside the enum; it gives an empty directory.
        return {};
    }
};

class ArchiveName : public ArchiveTest, public ::testing::WithParamInterface<ArchiveCase> { };

TEST_P(ArchiveName, OneArchiveWithTheFileAsItsOnlyEntry)
{
    const ArchiveCase &c = GetParam();
    const QString fileName = QString::fromUtf8(c.fileName);
    // About 2400 bytes of repeated lines, ending with the file's own name, so each row's content
    // differs and unpacked can compare it byte for byte.
    const QByteArray content = QByteArray("12345ABCDE\r\n").repeated(200) + fileName.toUtf8();
    writeText(directoryOf(c.source) + fileName, content);
    // Ordinary rows set only archiveReceive, even the OUT rows from the send directory, and they
    // are still archived. The log row turns that flag off and relies on archiveLogFile alone.
    form->options().archiveReceive = !c.logArchiving;
    form->runState().archiveLogFile = c.logArchiving;

    form->runs().ArhivaIN(fileName, QString::fromUtf8(c.direction), QString::fromUtf8(c.terminalId));

    const QStringList written = archiveFolder();
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.archiveName)).match(written.first()).hasMatch())
        << written.first().toStdString();
    const QString archive = archiveDir() + written.first();

    // -tq checks the archive's integrity, -Z1 lists its entry names, and zipinfo -v must report
    // the entry as deflated.
    const ToolRun check = runTool("unzip", {QStringLiteral("-tq"), archive});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const ToolRun entries = runTool("unzip", {QStringLiteral("-Z1"), archive});
    // The single entry is the bare file name, with no directory part.
    EXPECT_EQ(entries.output.split(u'\n', Qt::SkipEmptyParts), QStringList{fileName});
    const ToolRun details = runTool("zipinfo", {QStringLiteral("-v"), archive});
    EXPECT_TRUE(details.output.contains(QRegularExpression(QStringLiteral("compression method: +deflated"))))
        << details.output.toStdString();
    EXPECT_EQ(unpacked(archive), content);
    // No " - ARHIV" line in the log means no archive failure was logged.
    EXPECT_FALSE(logText().contains(QStringLiteral(" - ARHIV")));
}

INSTANTIATE_TEST_SUITE_P(Files, ArchiveName, ::testing::ValuesIn(kArchiveCases),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ArchiveTest, SendFlagAloneArchivesToo)
{
    writeText(form->runState().workDirSend + QStringLiteral("ZAL.DAT"), "1\r\n");
    form->options().archiveSend = true;
    form->runs().ArhivaIN(QStringLiteral("ZAL.DAT"), QStringLiteral("OUT"), QStringLiteral("R7"));
    EXPECT_EQ(archiveFolder().size(), 1);
}

TEST_F(ArchiveTest, NothingIsWrittenWithBothFlagsOff)
{
    writeText(form->runState().workDirReceive + QStringLiteral("DATA.TXT"), "12345\r\n");
    writeText(form->runState().workDirSend + QStringLiteral("ZAL.DAT"), "1\r\n");
    // Three calls with both flags off, the log file included: the archive folder stays empty and
    // no LOG.txt appears, so nothing was logged either.
    form->runs().ArhivaIN(QStringLiteral("DATA.TXT"), QStringLiteral("IN"), QStringLiteral("R7"));
    form->runs().ArhivaIN(QStringLiteral("ZAL.DAT"), QStringLiteral("OUT"), QString());
    form->runs().ArhivaIN(QStringLiteral("LOG.txt"), QString(), QString());
    EXPECT_TRUE(archiveFolder().isEmpty());
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("LOG.txt")));
}

TEST_F(ArchiveTest, NameReportedInUpperCaseFindsTheFileInAnyCase)
{
    // The file on disk is lower case while the name given is upper case; the entry is then named
    // as given.
    writeText(form->runState().workDirSend + QStringLiteral("zal.dat"), "1\r\n");
    form->options().archiveSend = true;
    form->runs().ArhivaIN(QStringLiteral("ZAL.DAT"), QStringLiteral("OUT"), QString());
    const QStringList written = archiveFolder();
    ASSERT_EQ(written.size(), 1);
    const ToolRun entries = runTool("unzip", {QStringLiteral("-Z1"), archiveDir() + written.first()});
    EXPECT_EQ(entries.output.split(u'\n', Qt::SkipEmptyParts), QStringList{QStringLiteral("ZAL.DAT")});
}

TEST_F(ArchiveTest, ArchiveFolderRemovedSinceStartUpIsMadeAgain)
{
    // The program's ARHIV folder is removed after set-up, and ArhivaIN must create it again.
    ASSERT_TRUE(QDir(archiveDir()).removeRecursively());
    writeText(form->runState().workDirReceive + QStringLiteral("DATA.TXT"), "12345\r\n");
    form->options().archiveReceive = true;
    form->runs().ArhivaIN(QStringLiteral("DATA.TXT"), QStringLiteral("IN"), QStringLiteral("R7"));
    EXPECT_EQ(archiveFolder().size(), 1);
}

// A failed archive: the run goes on, LOG.txt says so, nothing is left behind.
struct FailureCase {
    const char *name;
    bool folderIsAFile;
    bool sourceMissing;
};
void PrintTo(const FailureCase &row, std::ostream *os) { *os << row.name; }

// folderIsAFile puts a plain file named ARHIV where the folder belongs; sourceMissing leaves
// DATA.TXT unwritten.
const FailureCase kFailureCases[] = {
    {"archive_folder_not_writable", true, false},
    {"transferred_file_gone", false, true},
};

class ArchiveFailure : public ArchiveTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(ArchiveFailure, IsLoggedAndLeavesNoPartialArchive)
{
    const FailureCase &c = GetParam();
    if (c.folderIsAFile) {
        // A plain file where the folder should be: not writable even for root.
        ASSERT_TRUE(QDir(archiveDir()).removeRecursively());
        writeText(programDir() + QStringLiteral("ARHIV"), "not a folder");
    }
    if (!c.sourceMissing)
        writeText(form->runState().workDirReceive + QStringLiteral("DATA.TXT"), "12345\r\n");
    form->options().archiveReceive = true;

    form->runs().ArhivaIN(QStringLiteral("DATA.TXT"), QStringLiteral("IN"), QStringLiteral("R7"));

    EXPECT_TRUE(archiveFolder().isEmpty()) << archiveFolder().join(u' ').toStdString();
    // LOG.txt must hold exactly one entry: a timestamp line ending " - ARHIV", one line naming the
    // DATA.ZIP archive, and an empty line, all ended by CRLF.
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} - ARHIV\r\n[^\r\n]*DATA\.ZIP[^\r\n]*\r\n\r\n$)"))
                    .match(logText())
                    .hasMatch())
        << logText().toStdString();
    // errorFlag stays false, so an archive failure only goes to the log.
    EXPECT_FALSE(form->messages().errorFlag);
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveFailure, ::testing::ValuesIn(kFailureCases),
    [](const auto &row) { return std::string(row.param.name); });

// The log file past its limit: archived with the entry that pushed it over,
// then deleted; kept when it could not be archived.
class LogArchiving : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // LOG.txt starts at 500001 bytes, so the next logged message finds it past the limit.
        writeText(programDir() + QStringLiteral("LOG.txt"), QByteArray(500001, 'x'));
    }
};

TEST_F(LogArchiving, LogPastItsLimitIsArchivedAndStartedAnew)
{
    // Logging message 38 appends its entry and then archives the log. Afterwards LOG.txt is gone
    // and archiveLogFile is cleared.
    form->messages().IzpisNAPAK(38);

    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("LOG.txt")));
    EXPECT_FALSE(form->runState().archiveLogFile);
    const QStringList written = archiveFolder();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^_LOG-\d{8}-\d{6}---LOG\.ZIP$)")).match(written.first()).hasMatch())
        << written.first().toStdString();
    const QByteArray archived = unpacked(archiveDir() + written.first());
    EXPECT_TRUE(archived.startsWith(QByteArray(500001, 'x')));
    // The archive starts with the old bytes and holds "Izklop arhiviranja", so the new entry was
    // written before the log was archived.
    EXPECT_TRUE(archived.contains("Izklop arhiviranja"));
}

TEST_F(LogArchiving, LogThatCannotBeArchivedIsKeptWithTheReason)
{
    ASSERT_TRUE(QDir(archiveDir()).removeRecursively());
    // A plain file named ARHIV where the folder should be makes the log's archive fail.
    writeText(programDir() + QStringLiteral("ARHIV"), "not a folder");

    form->messages().IzpisNAPAK(38);

    const QString kept = logText();
    EXPECT_TRUE(kept.startsWith(QString(500001, u'x')));
    EXPECT_TRUE(kept.contains(QStringLiteral("Izklop arhiviranja")));
    // The failure is logged into the kept LOG.txt itself, on a line naming the _LOG-…LOG.ZIP
    // archive.
    EXPECT_TRUE(kept.contains(QRegularExpression(QStringLiteral(R"(- ARHIV\r\n[^\r\n]*_LOG-[^\r\n]*LOG\.ZIP)"))));
    // archiveLogFile is cleared on failure too.
    EXPECT_FALSE(form->runState().archiveLogFile);
}

} // namespace
} // namespace dalvex::test
