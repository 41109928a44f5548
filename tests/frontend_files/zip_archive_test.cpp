// One file in an archive of its own: the archive holds exactly that entry
// with the file's bytes, replaces an older one, and a failure leaves nothing
// behind and names no path. Read back with the system's unzip.
#include "child_process.h"
#include "file_bytes.h"
#include "temp_dir.h"
#include "zip_archive.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace dalvex {
namespace {

namespace fs = std::filesystem;
using zumo::test::ChildStream;
using zumo::test::readFile;
using zumo::test::runChild;
using zumo::test::TempDir;
using zumo::test::writeFile;

// How source, archive folder and any older archive are laid out before writeSingleFileZip runs.
enum class Place { Ready, OldArchive, SourceMissing, SourceADirectory, FolderMissing };

struct ZipCase {
    const char *name;
    Place place;
    const char *entry;
    // Whether writeSingleFileZip must return true for this row.
    bool written;
};
void PrintTo(const ZipCase &c, std::ostream *os) { *os << c.name; }

const ZipCase kZipCases[] = {
    {"entry_named_like_the_file", Place::Ready, "A.DAT", true},
    {"entry_named_apart", Place::Ready, "IN-A.DAT", true},
    {"older_archive_replaced", Place::OldArchive, "A.DAT", true},
    {"source_missing", Place::SourceMissing, "A.DAT", false},
    {"source_a_directory", Place::SourceADirectory, "A.DAT", false},
    {"archive_folder_missing", Place::FolderMissing, "A.DAT", false},
};

// unzip's answer: stdout, or "" when it failed.
std::string unzip(const std::vector<std::string> &arguments)
{
    // env finds unzip on PATH; the child's stderr is discarded and it gets at most 10 seconds.
    std::vector<std::string> argv{"/usr/bin/env", "unzip"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = runChild({.argv = std::move(argv), .err = ChildStream::Discard}, std::chrono::seconds(10));
    // The empty string on failure means a failed listing or extraction never equals an expected
    // result.
    return run.exitCode == 0 ? run.output : std::string();
}

class SingleFileZip : public ::testing::TestWithParam<ZipCase> {
protected:
    TempDir m_root;
};

TEST_P(SingleFileZip, HoldsTheFileAloneOrNothingIsLeft)
{
    const ZipCase &c = GetParam();
    const fs::path source = m_root.path() / "A.DAT";
    const fs::path folder = m_root.path() / "ARHIV";
    const fs::path archive = folder / "X.ZIP";
    // unzip -p must return exactly these bytes, 3000 'x' followed by CRLF lines, so line ends have
    // to survive unchanged.
    const std::string bytes = std::string(3000, 'x') + "\r\n12345\r\n";
    if (c.place == Place::SourceADirectory)
        fs::create_directory(source);
    else if (c.place != Place::SourceMissing)
        writeFile(source, bytes);
    if (c.place != Place::FolderMissing)
        fs::create_directory(folder);
    if (c.place == Place::OldArchive)
        writeFile(archive, "not an archive");

    QString reason;
    const bool written = writeSingleFileZip(QString::fromStdString(archive.string()),
        QString::fromStdString(source.string()), QString::fromLatin1(c.entry), reason);
    ASSERT_EQ(written, c.written) << reason.toStdString();
    if (c.written) {
        // -Z1 prints one entry name per line, so one line equal to the entry means that entry is
        // the only one.
        EXPECT_EQ(unzip({"-Z1", archive.string()}), std::string(c.entry) + "\n");
        EXPECT_EQ(unzip({"-p", archive.string()}), bytes);
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    } else {
        EXPECT_FALSE(reason.isEmpty());
        // The reason must not contain the temporary root, so it names no path.
        EXPECT_FALSE(reason.contains(QString::fromStdString(m_root.path().string()))) << reason.toStdString();
        EXPECT_FALSE(fs::exists(archive));
    }
    // Nothing but the archive in its folder: no temporary survives.
    if (fs::exists(folder)) {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // On success the folder holds only X.ZIP; on failure it is empty, so neither a temporary
        // nor a partial archive is left.
        EXPECT_EQ(names, c.written ? std::vector<std::string>{"X.ZIP"} : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, SingleFileZip, ::testing::ValuesIn(kZipCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex
