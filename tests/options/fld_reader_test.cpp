// Field definition files that give a list and files that do not.
#include "fld/fld_reader.h"
#include "options.h"
#include "result.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace zumo::core {
namespace {

// One table row: the name becomes the test name, definitions is the whole DATA.FLD content, code
// is the result readFieldDefinitions should give, and lengths is compared only when that code is
// Er_NOERROR.
struct FldCase {
    const char *name;
    std::string definitions; // written byte for byte as DATA.FLD
    int code;
    std::vector<unsigned> lengths;
};

// Settings as the option reader leaves them for "<dir>DATA.TXT".
TransferSettings settingsFor(const test::TempDir &dir, const std::string &name, const std::string &extension)
{
    // The TempDir path already ends in "/", so directory, name and extension join straight into
    // "<dir>DATA.TXT" and "<dir>DATA.FLD" for the reader.
    TransferSettings settings;
    settings.directory = dir.path();
    settings.name = name;
    settings.extension = extension;
    return settings;
}

std::vector<unsigned> lengthsOf(const TransferSettings &s)
{
    // Only the first fieldCount entries of fieldLengths count; with fieldCount 2 and lengths 4 and
    // 6 stored first, the result is {4, 6} whatever the later entries hold.
    return {s.fieldLengths.begin(), s.fieldLengths.begin() + s.fieldCount};
}

std::string padTo(std::string text, std::size_t length)
{
    // Pads with blanks up to exactly length, or cuts a longer text; padTo("FIELDS 7", 254) is
    // "FIELDS 7" followed by 246 blanks.
    text.resize(length, ' ');
    return text;
}

void PrintTo(const FldCase &row, std::ostream *os) { *os << row.name; }

class ReadFieldDefinitions : public ::testing::TestWithParam<FldCase> {
protected:
    test::TempDir m_dir;
};

TEST_P(ReadFieldDefinitions, GivesCodeAndLengths)
{
    const FldCase &row = GetParam();
    // The data file must exist as well, since without it the reader answers Er_NOFILE before the
    // definitions matter, as MissingDataFileGives1 shows.
    m_dir.write("DATA.TXT", "record\r\n");
    m_dir.write("DATA.FLD", row.definitions);
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    EXPECT_EQ(readFieldDefinitions(settings), row.code);
    // Failing rows leave lengths empty and it goes unchecked, so only the code is held to account
    // when the reader refuses.
    if (row.code == Er_NOERROR) {
        EXPECT_EQ(lengthsOf(settings), row.lengths);
    }
}

// Rules the rows pin down: each length is 0 to 254 and at most 16 are listed; a list must end with
// a line break or a "*" comment; commas sit only between numbers; a list before any FILE line is
// taken, otherwise only a list right after the FILE line naming this data file counts, compared
// without regard to case; and input is read in pieces of 255 characters, so a 255-character
// comment ends its piece and the "FIELDS 9" after it is read as a new statement.
const FldCase kFldCases[] = {
    {"written_by_receiver",
        "* Field definitions\r\n* of a received file\r\nfile DATA.TXT\r\ndate 2024-03-01\r\n"
        "size 120\r\nrecords 4\r\nfields 10 20 5\r\n",
        Er_NOERROR, {10, 20, 5}},
    {"commas_with_blanks", "FIELDS 10, 20 ,5\n", Er_NOERROR, {10, 20, 5}},
    {"lower_case_blanks_only", "fields 10 20 5\n", Er_NOERROR, {10, 20, 5}},
    {"tabs_and_leading_blanks", " \t FIELDS\t10\t20\n", Er_NOERROR, {10, 20}},
    {"comma_before_first_number", "FIELDS ,10\n", Er_NOERROR, {10}},
    {"field_singular", "field 12\n", Er_NOERROR, {12}},
    {"comment_after_list", "FIELDS 30 * one field\n", Er_NOERROR, {30}},
    {"comment_right_after_number", "FIELDS 30*x\n", Er_NOERROR, {30}},
    {"zero_length_accepted", "FIELDS 0 5\n", Er_NOERROR, {0, 5}},
    {"empty_list_accepted", "FIELDS\n", Er_NOERROR, {}},
    {"sixteen_lengths", "FIELDS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n", Er_NOERROR,
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"seventeen_lengths", "FIELDS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", Er_NOFIELDDEF, {}},
    {"length_254", "FIELDS 254\n", Er_NOERROR, {254}},
    {"length_255", "FIELDS 255\n", Er_NOFIELDDEF, {}},
    {"two_commas", "FIELDS 10,,20\n", Er_NOFIELDDEF, {}},
    {"two_commas_with_blank", "FIELDS 10, ,20\n", Er_NOFIELDDEF, {}},
    {"trailing_comma", "FIELDS 10,20,\n", Er_NOFIELDDEF, {}},
    {"comma_before_comment", "FIELDS 10, *x\n", Er_NOFIELDDEF, {}},
    {"letter_after_number", "FIELDS 10a\n", Er_NOFIELDDEF, {}},
    {"crlf_lines", "FILE DATA.TXT\r\nFIELDS 10 20 5\r\n", Er_NOERROR, {10, 20, 5}},
    {"last_line_without_break", "FILE DATA.TXT\nFIELDS 10 20", Er_NOFIELDDEF, {}},
    {"last_line_comment_without_break", "FIELDS 10 *x", Er_NOERROR, {10}},
    {"lone_cr_after_number", "FIELDS 10\r20\n", Er_NOFIELDDEF, {}},
    {"top_list_then_other_sections", "FIELDS 7 8\nFILE OTHER.TXT\nFIELDS 1\nFILE DATA.TXT\nFIELDS 2\n", Er_NOERROR,
        {7, 8}},
    {"other_section_only", "FILE OTHER.TXT\nFIELDS 1 2\n", Er_NOFIELDDEF, {}},
    {"other_then_ours", "FILE OTHER.TXT\nFIELDS 1 2\nFILE DATA.TXT\nFIELDS 3\n", Er_NOERROR, {3}},
    {"invalid_list_in_other_section_ignored", "FILE OTHER.TXT\nFIELDS 999\nFILE DATA.TXT\nFIELDS 3\n", Er_NOERROR, {3}},
    {"file_name_case_blind", "file data.txt * ours\nfields 4\n", Er_NOERROR, {4}},
    {"same_name_other_extension", "FILE DATA.DAT\nFIELDS 4\n", Er_NOFIELDDEF, {}},
    {"file_then_file_before_list", "FILE DATA.TXT\nFILE DATA.TXT\nFIELDS 1\n", Er_NOFIELDDEF, {}},
    {"ours_then_other_before_list", "FILE DATA.TXT\nFILE OTHER.TXT\nFIELDS 1\n", Er_NOFIELDDEF, {}},
    {"unknown_lines_passed_over", "record 30\nsize 99\nrecords 2\nFIELDS 5\n", Er_NOERROR, {5}},
    {"only_comments", "* nothing here\n\n   \n", Er_NOFIELDDEF, {}},
    {"empty_file", "", Er_NOFIELDDEF, {}},
    // Pieces of 255 characters: a longer line becomes several lines.
    {"line_of_254_and_break_is_one_piece", padTo("FIELDS 7", 254) + "\n", Er_NOERROR, {7}},
    {"line_of_254_and_crlf_is_one_piece", padTo("FIELDS 7", 254) + "\r\n", Er_NOERROR, {7}},
    {"line_of_255_ends_its_piece_unbroken", padTo("FIELDS 7", 255) + "\n", Er_NOFIELDDEF, {}},
    {"long_comment_continues_as_a_statement", "*" + std::string(254, 'x') + "FIELDS 9\n", Er_NOERROR, {9}},
};

// Test names come from the rows, so each name must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReadFieldDefinitions, ::testing::ValuesIn(kFldCases),
    [](const auto &row) { return std::string(row.param.name); });

class FieldDefinitionFiles : public ::testing::Test {
protected:
    test::TempDir m_dir;
};

// A valid definitions file does not help when the data file itself is missing.
TEST_F(FieldDefinitionFiles, MissingDataFileGives1)
{
    m_dir.write("DATA.FLD", "FIELDS 4\n");
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    EXPECT_EQ(readFieldDefinitions(settings), Er_NOFILE);
}

TEST_F(FieldDefinitionFiles, MissingDefinitionFileGives8)
{
    m_dir.write("DATA.TXT", "x\r\n");
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    EXPECT_EQ(readFieldDefinitions(settings), Er_NOFIELDDEF);
}

// The settings spell the name in upper case while the files on disk are lower case, and both files
// are still found.
TEST_F(FieldDefinitionFiles, LowerCaseFilesFoundForUpperCaseName)
{
    m_dir.write("data.txt", "x\r\n");
    m_dir.write("data.fld", "FIELDS 4 6\n");
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    ASSERT_EQ(readFieldDefinitions(settings), Er_NOERROR);
    EXPECT_EQ(lengthsOf(settings), (std::vector<unsigned>{4, 6}));
}

TEST_F(FieldDefinitionFiles, DirectoryNamedLikeTheDataFileGives1)
{
    // Writing DATA.TXT/inner makes DATA.TXT a directory, which the reader answers the same way as
    // a missing data file.
    m_dir.write("DATA.TXT/inner", "");
    m_dir.write("DATA.FLD", "FIELDS 4\n");
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    EXPECT_EQ(readFieldDefinitions(settings), Er_NOFILE);
}

TEST_F(FieldDefinitionFiles, PipeNamedLikeTheDefinitionFileGives8WithoutBlocking)
{
    m_dir.write("DATA.TXT", "x\r\n");
    // A named pipe with no writer: opening it for a blocking read would hang, so this row passing
    // shows the reader neither blocks on it nor takes it as definitions.
    ASSERT_EQ(::mkfifo((m_dir.path() + "DATA.FLD").c_str(), 0600), 0);
    TransferSettings settings = settingsFor(m_dir, "DATA", ".TXT");
    EXPECT_EQ(readFieldDefinitions(settings), Er_NOFIELDDEF);
}

} // namespace
} // namespace zumo::core
