// The field definition text and ReceivedFile on its own.
#include "output_files.h"

#include "result.h"
#include "terminal_script.h"

#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zumo::test {
namespace {

using protocol::FieldDefinition;
using protocol::ReceivedFile;

// The expected text pins every line in order: two "*" comment lines, then tab-separated keyword
// and value pairs, each ending in CR LF. With three records and three fields the keywords take
// their plural forms "records" and "fields".
TEST(FieldDefinitionText, AllLinesInOrder)
{
    // Name, record count and field lengths. The size 63 is not derived from them; it is passed to
    // fieldDefinitionText() as its third argument.
    FieldDefinition fld{"DATA.TXT", 3, {5, 10, 2}};
    std::tm local{};
    local.tm_year = 2024 - 1900;
    // tm_mon counts from zero, so 1 is February and shows as "02" in the date line; tm_year counts
    // from 1900.
    local.tm_mon = 1;
    local.tm_mday = 9;
    local.tm_hour = 7;
    local.tm_min = 5;
    local.tm_sec = 33;
    // -1 lets mktime() work out daylight saving itself, so the time_t stands for the given
    // wall-clock time in the local zone whatever the season.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);

    // The date line pads the hour to two characters with a blank (" 7"), so date and time end up
    // separated by two spaces, as the expected string shows.
    EXPECT_EQ(protocol::fieldDefinitionText(fld, &when, 63),
        "* created by Orvanta for Windows95/NT DLL Version 1.02\r\n"
        "*   field definitions of the received file\r\n"
        "file\tDATA.TXT\r\n"
        "date\t2024-02-09  7:05:32\r\n"
        "size\t63\r\n"
        "records\t3\r\n"
        "fields\t5 10 2\r\n");
}

// A null time pointer drops the date line altogether. A count of zero records and a single field
// give the singular keywords "record" and "field".
TEST(FieldDefinitionText, NoDateLineWithoutATime)
{
    FieldDefinition fld{"A.TXT", 0, {20}};
    const std::string text = protocol::fieldDefinitionText(fld, nullptr, 0);
    EXPECT_EQ(text.find("date"), std::string::npos);
    EXPECT_NE(text.find("\r\nrecord\t0\r\nfield\t20\r\n"), std::string::npos);
}

// Reuses ReceiveTest only for its scratch directory and file helpers (dir, writeAll, readAll,
// listing); no terminal is scripted by these tests.
class ReceivedFileTest : public ReceiveTest { };

// ReceivedFile writes into a temporary beside the target. Its destructor, when no commit() came
// first, removes that temporary and never touches the target.
TEST_F(ReceivedFileTest, DestroyedWithoutCommitLeavesNothing)
{
    writeAll(dir / "OLD.TXT", "kept");
    {
        ReceivedFile file;
        // The second argument is the append flag; false means the committed file holds only the
        // new records.
        ASSERT_EQ(file.open((dir / "OLD.TXT").string(), false), core::Er_NOERROR);
        EXPECT_TRUE(file.targetExisted());
        const Bytes line = bytesOf("new\r\n");
        EXPECT_EQ(file.appendRecord(line), core::Er_NOERROR);
        // Opening makes the temporary at once in the target's directory, so both names are listed
        // before any commit.
        EXPECT_EQ(listing().size(), 2U); // the target and the temporary
    }
    EXPECT_EQ(readAll(dir / "OLD.TXT"), "kept");
    EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.TXT"}));
}

// prepare() puts everything on the disk beside the target and changes
// nothing the user sees; only install() does, and a prepared file that is
// dropped instead leaves the old files and no temporary.
struct PreparedCase {
    // Used as the test name suffix by the instantiation's name lambda.
    const char *name;
    bool append;
    // Whether install() is called before the ReceivedFile goes out of scope; otherwise the file is
    // dropped while prepared.
    bool install;
    std::string file; // DATA.TXT afterwards
    // Only a prefix is checked, by rfind() at position 0.
    std::string fld;  // DATA.FLD afterwards
};

class PreparedFileTest : public ReceiveTest, public ::testing::WithParamInterface<PreparedCase> { };

TEST_P(PreparedFileTest, OnlyInstallChangesWhatTheUserSees)
{
    const PreparedCase &c = GetParam();
    writeAll(dir / "DATA.TXT", "old\r\n");
    writeAll(dir / "DATA.FLD", "old definition");
    const FieldDefinition fld{"DATA.TXT", 1, {3}};
    {
        ReceivedFile file;
        ASSERT_EQ(file.open((dir / "DATA.TXT").string(), c.append), core::Er_NOERROR);
        ASSERT_EQ(file.appendRecord(bytesOf("new\r\n")), core::Er_NOERROR);
        // After prepare() the new content and definition sit in temporaries; the checks below show
        // DATA.TXT and DATA.FLD still hold their old bytes.
        ASSERT_EQ(file.prepare(&fld), core::Er_NOERROR);
        EXPECT_TRUE(file.isPrepared());
        EXPECT_EQ(readAll(dir / "DATA.TXT"), "old\r\n");
        EXPECT_EQ(readAll(dir / "DATA.FLD"), "old definition");
        // More than two names means at least one prepared temporary lies beside the two visible
        // files.
        EXPECT_GT(listing().size(), 2U); // the prepared temporaries beside them
        if (c.install) {
            EXPECT_EQ(file.install(), core::Er_NOERROR);
        }
    }
    // Read after the ReceivedFile is destroyed, so the dropped cases check that destruction undoes
    // a prepare() as well as an open().
    EXPECT_EQ(readAll(dir / "DATA.TXT"), c.file);
    // rfind(prefix, 0) == 0 is a starts-with test; the streamed text shows the whole file when it
    // fails.
    EXPECT_EQ(readAll(dir / "DATA.FLD").rfind(c.fld, 0), 0U) << readAll(dir / "DATA.FLD");
    // Exactly these two names: neither an installed file nor a dropped one leaves a temporary
    // behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

// Appending keeps the old line ahead of the new one; dropping keeps the old files whether or not
// append was asked.
INSTANTIATE_TEST_SUITE_P(Cases, PreparedFileTest,
    ::testing::Values(PreparedCase{"Installed", false, true, "new\r\n", "* created by"},
        PreparedCase{"AppendInstalled", true, true, "old\r\nnew\r\n", "* created by"},
        PreparedCase{"Dropped", false, false, "old\r\n", "old definition"},
        PreparedCase{"AppendDropped", true, false, "old\r\n", "old definition"}),
    [](const auto &row) { return std::string(row.param.name); });

// A missing parent directory makes open() fail with Er_PATH and leaves the object closed.
TEST_F(ReceivedFileTest, OpeningInAMissingDirectoryGives71)
{
    ReceivedFile file;
    EXPECT_EQ(file.open((dir / "missing" / "A.TXT").string(), false), core::Er_PATH);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(ReceivedFileTest, ReplacedFileKeepsItsModeAndNewFileGetsTheUmasks)
{
    writeAll(dir / "OLD.TXT", "old");
    fs::permissions(dir / "OLD.TXT", fs::perms(0640));
    // umask() can only be read by setting it: the call returns the current mask, and the next line
    // puts it back unchanged.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // Each name is opened and committed with no records and no definition, so only the mode of the
    // result is under test.
    for (const char *name : {"OLD.TXT", "NEW.TXT"}) {
        ReceivedFile file;
        ASSERT_EQ(file.open((dir / name).string(), false), core::Er_NOERROR);
        ASSERT_EQ(file.commit(nullptr), core::Er_NOERROR);
    }
    // The replaced file keeps its own 0640 rather than taking a mode from the umask.
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "OLD.TXT").permissions()), 0640U);
    // A file that did not exist gets 0666 less the umask; with a mask of 022 that is 0644.
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "NEW.TXT").permissions()), 0666U & ~mask);
}

// commit(nullptr) writes no definition file, so only P.PD3 is listed afterwards.
TEST_F(ReceivedFileTest, CommitWithoutDefinitionWritesOnlyTheFile)
{
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "P.PD3").string(), false), core::Er_NOERROR);
    EXPECT_EQ(file.appendRecord(bytesOf("x\r\n")), core::Er_NOERROR);
    EXPECT_EQ(file.commit(nullptr), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "P.PD3"), "x\r\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"P.PD3"}));
}

TEST_F(ReceivedFileTest, TemporaryIsLockedWhileOpenAndARefusedCommitKeepsTheTarget)
{
    writeAll(dir / "OLD.TXT", "kept");
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "OLD.TXT").string(), false), core::Er_NOERROR);
    EXPECT_EQ(file.appendRecord(bytesOf("new\r\n")), core::Er_NOERROR);
    const std::vector<std::string> names = listing();
    ASSERT_EQ(names.size(), 2U);
    const std::string temporary = names.front() == "OLD.TXT" ? names.back() : names.front();
    // The temporary's name starts with ".zumo-", the prefix by which it is told apart from the
    // target.
    EXPECT_EQ(temporary.rfind(".zumo-", 0), 0U);

    // Another run's sweep cannot take it: the lock is held.
    const int other = ::open((dir / temporary).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // The second argument is a check consulted at commit. When it returns false, commit() refuses
    // with Er_WRONGFILE, removes the temporary and leaves OLD.TXT as it was.
    EXPECT_EQ(file.commit(nullptr, [] { return false; }), core::Er_WRONGFILE);
    EXPECT_EQ(readAll(dir / "OLD.TXT"), "kept");
    EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.TXT"}));
}

// Records are gathered and written a buffer at a time: whatever the count,
// the committed file holds every line in order, and nothing reaches the
// target before the commit.
struct GatherCase {
    const char *name;
    // The content is lineLength - 2 copies of one letter, followed by CR LF.
    std::size_t lineLength; // CR LF included
    std::size_t lines;
};

class GatheredRecords : public ReceiveTest, public ::testing::WithParamInterface<GatherCase> { };

TEST_P(GatheredRecords, CommittedFileHoldsEveryLineInOrder)
{
    const GatherCase &c = GetParam();
    std::string expected;
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "DATA.TXT").string(), false), core::Er_NOERROR);
    for (std::size_t i = 0; i < c.lines; ++i) {
        // The letter steps through A to Z by line index, so lines written out of order or twice
        // change the comparison.
        std::string line(c.lineLength - 2, static_cast<char>('A' + i % 26));
        line += "\r\n";
        expected += line;
        ASSERT_EQ(file.appendRecord(bytesOf(line)), core::Er_NOERROR) << "line " << i;
    }
    // Nothing is at the target before commit(), however many buffers the lines filled.
    EXPECT_FALSE(fs::exists(dir / "DATA.TXT"));
    ASSERT_EQ(file.commit(nullptr), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), expected);
}

constexpr std::size_t kBuffer = ReceivedFile::kBufferSize;

// With 32-byte lines, kBuffer / 32 of them fill the buffer exactly when 32 divides it, and one
// more spills into a second fill. 259-byte lines make buffer boundaries fall inside lines, and a
// line of kBuffer + 10 bytes is bigger than the buffer on its own.
INSTANTIATE_TEST_SUITE_P(Sizes, GatheredRecords,
    ::testing::Values(GatherCase{"None", 32, 0}, GatherCase{"One", 32, 1},
        GatherCase{"JustFillsTheBuffer", 32, kBuffer / 32}, GatherCase{"OneMoreThanTheBuffer", 32, kBuffer / 32 + 1},
        GatherCase{"SeveralBuffersUneven", 259, 3 * kBuffer / 259 + 7},
        GatherCase{"LineLongerThanTheBuffer", kBuffer + 10, 2}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ReceivedFileTest, WriteOutPutsTheGatheredLinesIntoTheTemporary)
{
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "DATA.TXT").string(), false), core::Er_NOERROR);
    ASSERT_EQ(file.appendRecord(bytesOf("one\r\n")), core::Er_NOERROR);
    const std::vector<std::string> names = listing();
    ASSERT_EQ(names.size(), 1U);
    // Appending alone leaves the temporary empty: the record is held in memory until writeOut() or
    // a full buffer.
    EXPECT_EQ(fs::file_size(dir / names.front()), 0U);
    file.writeOut();
    // writeOut() puts the gathered bytes into the temporary without committing; the later append
    // and commit keep both lines in order.
    EXPECT_EQ(readAll(dir / names.front()), "one\r\n");
    ASSERT_EQ(file.appendRecord(bytesOf("two\r\n")), core::Er_NOERROR);
    ASSERT_EQ(file.commit(nullptr), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "one\r\ntwo\r\n");
}

// A write fault of gathered records is reported: by the append that writes
// them or that follows the write-out, or by the commit; the target is left
// as it was.
struct FaultCase {
    const char *name;
    // 128 lines of 32 bytes reach exactly 4096 bytes; the 200 lines of the first and last cases
    // need 6400.
    std::size_t lines; // of 32 bytes, against a file size limit of 4 KiB
    bool appendFails;
    bool writeOutFirst = false; // write out after all but the last line
};

class GatheredWriteFault : public ReceiveTest, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(GatheredWriteFault, ReportedAndTargetKept)
{
    writeAll(dir / "DATA.TXT", "kept");
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "DATA.TXT").string(), false), core::Er_NOERROR);

    // Held in an optional so it can be ended before discard() and the reads below, which then run
    // without the limit.
    std::optional<FileSizeLimit> limit(std::in_place, 4096);
    ASSERT_TRUE(limit->set());

    const Bytes line = bytesOf(std::string(30, 'x') + "\r\n");
    int failedAppend = core::Er_NOERROR;
    // Stops at the first failed append, so failedAppend holds that append's result.
    for (std::size_t i = 0; i < GetParam().lines && failedAppend == core::Er_NOERROR; ++i) {
        if (GetParam().writeOutFirst && i + 1 == GetParam().lines)
            file.writeOut();
        failedAppend = file.appendRecord(line);
    }
    // commit() runs only when every append succeeded; otherwise committed stays Er_NOERROR and is
    // not checked.
    const int committed = failedAppend == core::Er_NOERROR ? file.commit(nullptr) : core::Er_NOERROR;

    limit.reset();
    file.discard();

    if (GetParam().appendFails) {
        EXPECT_EQ(failedAppend, core::Er_PATH);
    } else {
        EXPECT_EQ(failedAppend, core::Er_NOERROR);
        EXPECT_EQ(committed, core::Er_PATH);
    }
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "kept");
}

// The names say where each case expects the fault to show: at commit, at an append whose gathered
// bytes (three times kBuffer in all) must go to disk, or at the append after a writeOut() that
// failed.
INSTANTIATE_TEST_SUITE_P(Cases, GatheredWriteFault,
    ::testing::Values(FaultCase{"WithinTheBufferShowsAtCommit", 200, false},
        FaultCase{"BeyondTheBufferShowsAtTheAppend", 3 * kBuffer / 32, true},
        FaultCase{"AtAWriteOutShowsAtTheNextAppend", 200, true, true}),
    [](const auto &row) { return std::string(row.param.name); });

// A failed step of prepare() removes every temporary and leaves the target
// and its ".FLD" as they were. The steps are made to fail by a file size
// limit that the records fit under but the next step's writes do not.
struct PrepareFaultCase {
    const char *name;
    bool append;
    std::string oldFile;  // DATA.TXT before
    // Counted in bytes and turned into lines of 32 by the loop below, so 8192 gives 256 lines.
    std::size_t newBytes; // of records, in lines of 32
    rlim_t limit;
};

class PrepareStepFault : public ReceiveTest, public ::testing::WithParamInterface<PrepareFaultCase> { };

TEST_P(PrepareStepFault, LeavesTheOldFilesAndNoTemporary)
{
    const PrepareFaultCase &c = GetParam();
    writeAll(dir / "DATA.TXT", c.oldFile);
    writeAll(dir / "DATA.FLD", "old definition");
    const FieldDefinition fld{"DATA.TXT", 1, {30}};
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "DATA.TXT").string(), c.append), core::Er_NOERROR);
    const Bytes line = bytesOf(std::string(30, 'n') + "\r\n");
    for (std::size_t i = 0; i < c.newBytes / line.size(); ++i)
        ASSERT_EQ(file.appendRecord(line), core::Er_NOERROR);
    ResultCode prepared = Er_NOERROR;
    {
        // Scoped to prepare() alone, so the appends above run without the limit.
        FileSizeLimit limit(c.limit);
        ASSERT_TRUE(limit.set());
        prepared = file.prepare(&fld);
    }

    EXPECT_EQ(prepared, core::Er_PATH);
    EXPECT_FALSE(file.isPrepared());
    // A failed prepare() leaves nothing to install, so install() also gives Er_PATH.
    EXPECT_EQ(file.install(), core::Er_PATH); // nothing left to put in place
    EXPECT_EQ(readAll(dir / "DATA.TXT"), c.oldFile);
    EXPECT_EQ(readAll(dir / "DATA.FLD"), "old definition");
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

// Records puts 8192 bytes of records over a 4096 limit. AppendMerge has 3000 old bytes plus 2048
// new, 5048 in all, though each part alone is under 4096. FieldDefinition has one 32-byte record
// that fits under 64 bytes, while the definition text written after it does not.
INSTANTIATE_TEST_SUITE_P(Steps, PrepareStepFault,
    ::testing::Values(PrepareFaultCase{"Records", false, "old\r\n", 8192, 4096},
        PrepareFaultCase{"AppendMerge", true, std::string(3000, 'o'), 2048, 4096},
        PrepareFaultCase{"FieldDefinition", false, "old\r\n", 32, 64}),
    [](const auto &row) { return std::string(row.param.name); });

// A failed rename of install() leaves the target as it was (or absent, as
// it was) and no temporary or link; the file is named so that it cannot be
// replaced by a plain file: a directory holding a file.
struct InstallFaultCase {
    const char *name;
    bool oldTarget;     // DATA.TXT exists before the run
    // Replaced by a directory between prepare() and install(), so the data file's rename is the
    // step that fails.
    bool targetBlocked; // DATA.TXT becomes a directory after open
    bool definitionBlocked;
};

class InstallStepFault : public ReceiveTest, public ::testing::WithParamInterface<InstallFaultCase> { };

// A regular file cannot be renamed over a directory. With a file inside, the directory is not
// empty, so it cannot be removed or replaced as an empty one either.
void makeBlockingDirectory(const fs::path &path)
{
    fs::create_directory(path);
    writeAll(path / "inside", "x");
}

TEST_P(InstallStepFault, LeavesTheOldFilesAndNoTemporary)
{
    const InstallFaultCase &c = GetParam();
    if (c.oldTarget)
        writeAll(dir / "DATA.TXT", "old\r\n");
    if (c.definitionBlocked)
        makeBlockingDirectory(dir / "DATA.FLD");
    else
        writeAll(dir / "DATA.FLD", "old definition");
    const FieldDefinition fld{"DATA.TXT", 1, {3}};
    ReceivedFile file;
    ASSERT_EQ(file.open((dir / "DATA.TXT").string(), false), core::Er_NOERROR);
    ASSERT_EQ(file.appendRecord(bytesOf("new\r\n")), core::Er_NOERROR);
    ASSERT_EQ(file.prepare(&fld), core::Er_NOERROR);
    if (c.targetBlocked) {
        fs::remove(dir / "DATA.TXT");
        makeBlockingDirectory(dir / "DATA.TXT");
    }

    // install() fails with Er_PATH in each case and drops the prepared state, as isPrepared()
    // shows next.
    EXPECT_EQ(file.install(), core::Er_PATH);
    EXPECT_FALSE(file.isPrepared());
    if (c.targetBlocked)
        EXPECT_TRUE(fs::is_directory(dir / "DATA.TXT"));
    else if (c.oldTarget)
        EXPECT_EQ(readAll(dir / "DATA.TXT"), "old\r\n");
    else
        EXPECT_FALSE(fs::exists(dir / "DATA.TXT"));
    if (c.definitionBlocked)
        EXPECT_TRUE(fs::is_directory(dir / "DATA.FLD"));
    else
        EXPECT_EQ(readAll(dir / "DATA.FLD"), "old definition");
    // DATA.TXT is listed when it existed before the run or was turned into the blocking directory;
    // no temporary may remain in any case.
    const std::vector<std::string> expected = c.oldTarget || c.targetBlocked
        ? std::vector<std::string>{"DATA.FLD", "DATA.TXT"}
        : std::vector<std::string>{"DATA.FLD"};
    EXPECT_EQ(listing(), expected);
}

// File makes the data file's rename fail. The other two make the definition's rename fail, with
// and without an existing DATA.TXT, which must then be left as it was or stay absent.
INSTANTIATE_TEST_SUITE_P(Steps, InstallStepFault,
    ::testing::Values(InstallFaultCase{"File", true, true, false},
        InstallFaultCase{"DefinitionOverAnOldFile", true, false, true},
        InstallFaultCase{"DefinitionOfANewFile", false, false, true}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
