// The copy step's file handling against what may stand at either end: only a
// regular source is read, and only an absent or ordinary data file is
// replaced, whole or not at all.
#include "file_bytes.h"
#include "safe_copy.h"
#include "temp_dir.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <sys/stat.h>

namespace dalvex {
namespace {

namespace fs = std::filesystem;
using zumo::test::readFile;
using zumo::test::TempDir;
using zumo::test::writeFile;

// What stands at in()/A.DAT before the copy. Every kind but Regular and RegularExecutable must be
// refused as SourceUnusable.
enum class Source { Regular, RegularExecutable, Missing, SymbolicLink, Directory, Fifo };
// What stands at out()/A.DAT before the copy. SameFile places nothing there and instead makes in()
// the target directory, so the file is copied onto itself.
enum class Target { Absent, OldData, Executable, SymbolicLink, Directory, DirectoryMissing, SameFile };

// One row: how each end is laid out and the CopyOutcome that copyIntoDirectory must return for it.
struct CopyCase {
    const char *name;
    Source source;
    Target target;
    CopyOutcome outcome;
};
void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

const CopyCase kCopyCases[] = {
    {"new_file", Source::Regular, Target::Absent, CopyOutcome::Copied},
    {"old_data_replaced", Source::Regular, Target::OldData, CopyOutcome::Copied},
    {"execute_bits_dropped", Source::RegularExecutable, Target::Absent, CopyOutcome::Copied},
    {"onto_itself", Source::Regular, Target::SameFile, CopyOutcome::Copied},
    {"source_missing", Source::Missing, Target::OldData, CopyOutcome::SourceUnusable},
    {"source_a_link", Source::SymbolicLink, Target::Absent, CopyOutcome::SourceUnusable},
    {"source_a_directory", Source::Directory, Target::Absent, CopyOutcome::SourceUnusable},
    {"source_a_fifo_never_waited_for", Source::Fifo, Target::Absent, CopyOutcome::SourceUnusable},
    {"target_a_link", Source::Regular, Target::SymbolicLink, CopyOutcome::TargetRefused},
    {"target_a_directory", Source::Regular, Target::Directory, CopyOutcome::TargetRefused},
    {"target_executable", Source::Regular, Target::Executable, CopyOutcome::TargetRefused},
    {"target_directory_missing", Source::Regular, Target::DirectoryMissing, CopyOutcome::Failed},
};

// kBytes is the source's content. kOld marks old data, so a copy that went through can be told
// apart from one that was refused.
const std::string kBytes = "12345\r\n67890\r\n";
const std::string kOld = "old\r\n";

class SafeCopy : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override
    {
        fs::create_directories(in());
        fs::create_directories(out());
        // victim lies outside both directories. The SymbolicLink target points at it, and every
        // case checks afterwards that it still holds kOld.
        writeFile(victim(), kOld);
    }
    fs::path in() const { return m_root.path() / "in"; }
    fs::path out() const { return m_root.path() / "out"; }
    fs::path victim() const { return m_root.path() / "victim"; }
    static QString text(const fs::path &p) { return QString::fromStdString(p.string()); }

    void placeSource(Source source) const
    {
        const fs::path path = in() / "A.DAT";
        switch (source) {
        case Source::Regular:
        case Source::RegularExecutable:
            writeFile(path, kBytes);
            // 0640 for a plain source, 0750 for one with execute bits, which the copy must not
            // carry over to the target.
            fs::permissions(path, source == Source::Regular ? fs::perms(0640) : fs::perms(0750));
            break;
        case Source::Missing: break;
        case Source::SymbolicLink:
            writeFile(in() / "real", kBytes);
            fs::create_symlink(in() / "real", path);
            break;
        case Source::Directory: fs::create_directory(path); break;
        // A named pipe: reading from it would wait for a writer, so the copy has to turn it down
        // as not a regular file.
        case Source::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        }
    }
    void placeTarget(Target target) const
    {
        const fs::path path = out() / "A.DAT";
        switch (target) {
        case Target::Absent:
        // For SameFile nothing is placed, because the source itself is the target.
        case Target::SameFile: break;
        case Target::OldData: writeFile(path, kOld); break;
        case Target::Executable:
            writeFile(path, kOld);
            fs::permissions(path, fs::perms(0750));
            break;
        case Target::SymbolicLink: fs::create_symlink(victim(), path); break;
        case Target::Directory: fs::create_directory(path); break;
        // With out() gone there is no directory to write into; that row expects Failed rather than
        // TargetRefused.
        case Target::DirectoryMissing: fs::remove(out()); break;
        }
    }

private:
    TempDir m_root;
};

TEST_P(SafeCopy, CopiesOnlyFromAndOntoPlainFiles)
{
    const CopyCase &c = GetParam();
    placeSource(c.source);
    placeTarget(c.target);
    const fs::path targetDir = c.target == Target::SameFile ? in() : out();
    const fs::path target = targetDir / "A.DAT";
    // symlink_status looks at the entry itself, so a link counts as present without being
    // followed.
    const bool targetWasThere = fs::exists(fs::symlink_status(target));

    QString why;
    EXPECT_EQ(copyIntoDirectory(text(in() / "A.DAT"), text(targetDir), QStringLiteral("A.DAT"), why), c.outcome);

    // Whatever happened, what a link pointed at is untouched.
    EXPECT_EQ(readFile(victim()), kOld);
    switch (c.outcome) {
    case CopyOutcome::Copied: {
        EXPECT_EQ(readFile(target), kBytes);
        const fs::file_status status = fs::symlink_status(target);
        EXPECT_TRUE(fs::is_regular_file(status));
        // A copy leaves a regular file, not a link, with the source's bytes and no execute bit for
        // owner, group or others, even from a 0750 source.
        EXPECT_EQ(status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
        break;
    }
    case CopyOutcome::SourceUnusable:
    case CopyOutcome::TargetRefused:
        // A refusal keeps old data as kOld, keeps a target present exactly when it was present
        // before, and keeps a link a link.
        if (c.target == Target::OldData || c.target == Target::Executable) {
            EXPECT_EQ(readFile(target), kOld);
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(target)), targetWasThere);
        if (c.target == Target::SymbolicLink) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
        break;
    // A failure must come with a reason in why.
    case CopyOutcome::Failed: EXPECT_FALSE(why.isEmpty()); break;
    }
    // No temporary is left in the target directory.
    if (fs::exists(targetDir)) {
        for (const auto &entry : fs::directory_iterator(targetDir)) {
            // rfind with position 0 finds the prefix only at the start, so any entry whose name
            // begins ".dalvex-" counts as a temporary that was left behind.
            EXPECT_NE(entry.path().filename().string().rfind(".dalvex-", 0), 0u) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SafeCopy, ::testing::ValuesIn(kCopyCases), [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex
