// The shared file calls: every byte written across buffer sizes, the copy,
// the modes a new or replacing file gets, the free space, and a file
// replaced through a temporary that is whole or untouched.
#include "zumo/file_io.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zumo {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string &path)
{
    // Binary mode, so CR and NUL bytes come back unchanged; a file that cannot be opened reads as
    // empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> entries(const std::string &directory)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(directory))
        names.push_back(e.path().filename().string());
    // Sorted so that comparisons do not depend on the order in which the directory lists its
    // entries; a leftover temporary would show up here.
    std::sort(names.begin(), names.end());
    return names;
}

std::span<const std::uint8_t> bytesOf(const std::string &text)
{
    // Points into text's buffer: valid only while text lives, which here is until the end of the
    // caller's full expression.
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    { }
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_previous;
};

TEST(FileIo, WriteAllAndCopyAllMoveEveryByte)
{
    test::TempDir dir;
    // Sizes: empty, one byte, exactly 64 KiB, and 200003, which is not a multiple of a
    // power-of-two buffer size, so the last piece is partial.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64 * 1024}, std::size_t{200'003}}) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + i % 23);
        const std::string from = dir.path() + "from";
        const std::string to = dir.path() + "to";
        const int out = ::open(from.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        EXPECT_EQ(writeAll(out, text.data(), text.size()), 0);
        ::close(out);
        EXPECT_EQ(readFile(from), text) << size;

        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        const int copy = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(in, 0);
        ASSERT_GE(copy, 0);
        EXPECT_EQ(copyAll(in, copy), 0);
        ::close(in);
        ::close(copy);
        EXPECT_EQ(readFile(to), text) << size;
    }
}

TEST(FileIo, FailuresGiveTheirErrno)
{
    // −1 is never an open descriptor, so each call must fail and return the errno value, here
    // EBADF.
    EXPECT_EQ(writeAll(-1, "x", 1), EBADF);
    EXPECT_EQ(copyAll(-1, -1), EBADF);
    EXPECT_EQ(syncFile(-1), EBADF);
}

TEST(FileIo, NewFileModeFollowsTheUmaskAndAReplacingOneKeepsTheOldMode)
{
    test::TempDir dir;
    const std::string old = dir.write("OLD.TXT", "old");
    ::chmod(old.c_str(), 0640);
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        const Umask umask(mask);
        // For example, umask 022 gives 0666 & ~022 = 0644, umask 077 gives 0600, and umask 0 gives
        // 0666.
        EXPECT_EQ(modeFromUmask(), 0666 & ~mask) << mask;
        EXPECT_EQ(modeForReplacing(dir.path() + "NEW.TXT"), 0666 & ~mask) << mask;
        EXPECT_EQ(modeForReplacing(old), 0640U) << mask;
        EXPECT_EQ(::umask(mask), mask); // read without changing it
    }
}

TEST(FileIo, FreeSpaceOfAMissingDirectoryIsZero)
{
    test::TempDir dir;
    EXPECT_GT(freeSpaceOf(dir.path()), 0U);
    // A missing directory reports 0 rather than an error.
    EXPECT_EQ(freeSpaceOf(dir.path() + "missing/"), 0U);
}

TEST(FileIo, TemporaryIsNewPrivateAndNamedByItsPrefix)
{
    test::TempDir dir;
    std::string first;
    std::string second;
    const int a = createTemporary(dir.path(), ".t-", first);
    const int b = createTemporary(dir.path(), ".t-", second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    // rfind(x, 0) == 0 tests that the name starts with the directory followed by the prefix.
    EXPECT_EQ(first.rfind(dir.path() + ".t-", 0), 0U);
    struct stat st { };
    ASSERT_EQ(::fstat(a, &st), 0);
    // Only the owner may read and write it, and it starts empty.
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_NE(::fcntl(a, F_GETFD) & FD_CLOEXEC, 0);
    ::close(a);
    ::close(b);

    std::string none;
    // A missing directory gives a negative descriptor and leaves the name unset.
    EXPECT_LT(createTemporary(dir.path() + "missing/", ".t-", none), 0);
    EXPECT_TRUE(none.empty());
}

// The file is whole and has the mode asked for, or is as it was; no
// temporary is left either way.
TEST(FileIo, ReplacedFileIsWholeOrUntouched)
{
    test::TempDir dir;
    const std::string target = dir.write("DATA.TXT", "old");

    EXPECT_EQ(replaceFileContents(target, bytesOf("new contents"), 0640), 0);
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    // Only DATA.TXT remains, so no temporary was left beside it.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"DATA.TXT"});

    const std::string fresh = dir.path() + "NEW.TXT";
    // Empty contents create a new, empty file.
    EXPECT_EQ(replaceFileContents(fresh, bytesOf(""), 0600), 0);
    EXPECT_EQ(readFile(fresh), "");

    // A directory holding a file cannot be replaced by a file.
    dir.write("BLOCKED/inside", "x");
    EXPECT_NE(replaceFileContents(dir.path() + "BLOCKED", bytesOf("new"), 0600), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() + "BLOCKED"));
    // A missing parent directory gives exactly ENOENT.
    EXPECT_EQ(replaceFileContents(dir.path() + "missing/X.TXT", bytesOf("new"), 0600), ENOENT);
    // The failed calls left no temporaries behind: only the three expected names remain.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"BLOCKED", "DATA.TXT", "NEW.TXT"}));
}

} // namespace
} // namespace zumo
