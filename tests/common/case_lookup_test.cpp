// Case-blind lookup: the exact name first, else the smallest entry that
// differs only in ASCII case; only the last component is looked up.
#include "zumo/case_lookup.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zumo {
namespace {

// data.txt, Exact.Txt, sub/inner.txt, two names that differ only in case,
// and a non-ASCII name.
class CaseLookupDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // twin.dat and TWIN.dat are created side by side, so the fixture needs a case-sensitive
        // file system.
        for (const char *file : {"data.txt", "Exact.Txt", "sub/inner.txt", "twin.dat", "TWIN.dat", "\xC3\xA9.txt"})
            m_dir.write(file, "");
    }
    test::TempDir m_dir;
};

struct LookupCase {
    const char *name;
    std::string asked;    // relative to the fixture directory
    std::string resolved; // what resolveCaseInsensitive gives, relative
};

void PrintTo(const LookupCase &row, std::ostream *os) { *os << row.name; }

class ResolvePath : public CaseLookupDir, public ::testing::WithParamInterface<LookupCase> { };

TEST_P(ResolvePath, GivesTheEntryOnDisk)
{
    const LookupCase &row = GetParam();
    // Both sides are built by plain concatenation, so m_dir.path() is expected to end with a
    // separator.
    EXPECT_EQ(resolveCaseInsensitive(m_dir.path() + row.asked), m_dir.path() + row.resolved);
}

// For example, in smallest_of_several_twins, Twin.DAT matches neither file exactly, so the
// byte-wise smaller twin wins: 'T' (0x54) sorts before 't' (0x74). In directory_used_as_given, SUB
// does not exist, and only the last component is folded, so the path comes back unchanged.
const LookupCase kLookupCases[] = {
    {"differs_only_in_case", "DATA.TXT", "data.txt"},
    {"exact_name_kept", "Exact.Txt", "Exact.Txt"},
    {"missing_left_unchanged", "MISSING.TXT", "MISSING.TXT"},
    {"directory_used_as_given", "SUB/INNER.TXT", "SUB/INNER.TXT"},
    {"last_component_looked_up", "sub/INNER.TXT", "sub/inner.txt"},
    {"exact_wins_over_smaller_twin", "twin.dat", "twin.dat"},
    {"smallest_of_several_twins", "Twin.DAT", "TWIN.dat"},
    {"non_ascii_not_folded", "\xC3\x89.TXT", "\xC3\x89.TXT"},
    {"directory_itself", "SUB", "sub"},
};

INSTANTIATE_TEST_SUITE_P(
    Table, ResolvePath, ::testing::ValuesIn(kLookupCases), [](const auto &row) { return std::string(row.param.name); });

TEST_F(CaseLookupDir, EntriesAreEveryCaseVariantSorted)
{
    // Sorted byte-wise, so the upper-case TWIN.dat comes before twin.dat.
    EXPECT_EQ(entriesIgnoringCase(m_dir.path(), "TWIN.DAT"), (std::vector<std::string>{"TWIN.dat", "twin.dat"}));
    EXPECT_EQ(entriesIgnoringCase(m_dir.path(), "data.TXT"), (std::vector<std::string>{"data.txt"}));
    // An empty name matches nothing, and a missing directory gives an empty list rather than an
    // error.
    EXPECT_TRUE(entriesIgnoringCase(m_dir.path(), "").empty());
    EXPECT_TRUE(entriesIgnoringCase(m_dir.path() + "no-such-dir/", "DATA.TXT").empty());
}

TEST_F(CaseLookupDir, FindEntryGivesTheNameOrNothing)
{
    EXPECT_EQ(findEntryIgnoringCase(m_dir.path(), "DATA.TXT"), "data.txt");
    EXPECT_EQ(findEntryIgnoringCase(m_dir.path(), "twin.dat"), "twin.dat");
    EXPECT_EQ(findEntryIgnoringCase(m_dir.path() + "sub", "INNER.txt"), "inner.txt");
    EXPECT_EQ(findEntryIgnoringCase(m_dir.path(), "MISSING.TXT"), "");
    // No match and an empty name both give an empty string.
    EXPECT_EQ(findEntryIgnoringCase(m_dir.path(), ""), "");
}

} // namespace
} // namespace zumo
