// The checks a sending run makes on its file before any port is opened.
#include "options.h"
#include "result.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zumo::core {
namespace {

// One table row: the files to create, the option string, and the expected code; fileType, fieldSum
// and recordLength are compared only when the code is Er_NOERROR.
struct SendCase {
    const char *name;
    std::string options; // "@" stands for the test's directory
    // Pairs of file name and content, written into the temporary directory before the options are
    // parsed.
    std::vector<std::pair<std::string, std::string>> files;
    int code;
    FileType fileType;
    unsigned fieldSum;
    unsigned recordLength;
};

std::string withDirectory(std::string options, const std::string &directory)
{
    // The search resumes past the inserted directory, so an '@' inside the path is never replaced
    // again; "\"@A.TXT\"" with directory "/t/" becomes "\"/t/A.TXT\"".
    for (auto at = options.find('@'); at != std::string::npos; at = options.find('@', at + directory.size()))
        options.replace(at, 1, directory);
    return options;
}

// gtest prints the row's name in failure messages instead of the raw bytes of the struct.
void PrintTo(const SendCase &row, std::ostream *os) { *os << row.name; }

class CheckBeforeSending : public ::testing::TestWithParam<SendCase> {
protected:
    // Each row runs in its own fresh temporary directory.
    test::TempDir m_dir;
};

TEST_P(CheckBeforeSending, GivesCodeTypeAndRecordLength)
{
    const SendCase &row = GetParam();
    for (const auto &[file, content] : row.files)
        m_dir.write(file, content);
    TransferSettings settings;
    // Every row must parse, so a failure here points at the option string and not at
    // checkBeforeSending.
    ASSERT_EQ(parseOptionString(withDirectory(row.options, m_dir.path()), settings), Er_NOERROR);
    EXPECT_EQ(checkBeforeSending(settings), row.code);
    if (row.code == Er_NOERROR) {
        EXPECT_EQ(settings.fileType, row.fileType);
        EXPECT_EQ(settings.fieldSum, row.fieldSum);
        EXPECT_EQ(settings.recordLength, row.recordLength);
    }
}

// In sum_and_count_256, "+F200,54" gives 200+54 = 254 plus 2 fields = 256, which is over 255
// (Er_RECLEN); "+F200,53" gives 253 + 2 = 255, which passes with a recordLength of 253.
const SendCase kSendCases[] = {
    {"program_file_with_lengths", "+F10 \"@PROG.PD3\"", {{"PROG.PD3", "x"}}, Er_PARAM, FileType::PD3, 0, 0},
    {"program_file_with_lengths_missing", "+F10 \"@PROG.EX3\"", {}, Er_PARAM, FileType::EX3, 0, 0},
    {"pd3_record_128", "\"@prog.pd3\"", {{"PROG.PD3", "x"}}, Er_NOERROR, FileType::PD3, 0, 128},
    {"ex3_record_130", "\"@PROG.EX3\"", {{"PROG.EX3", "x"}}, Er_NOERROR, FileType::EX3, 0, 130},
    {"fn3_found_in_lower_case", "\"@PROG.FN3\"", {{"prog.fn3", "x"}}, Er_NOERROR, FileType::FN3, 0, 130},
    {"definition_file_itself", "\"@DATA.FLD\"", {{"DATA.FLD", "FIELDS 4\n"}}, Er_NOFIELDDEF, FileType::Data, 0, 0},
    {"definition_file_with_lengths", "+F4 \"@data.fld\"", {{"DATA.FLD", "FIELDS 4\n"}}, Er_NOERROR, FileType::Data, 4,
        4},
    {"sum_and_count_256", "+F200,54 \"@DATA.TXT\"", {{"DATA.TXT", "x"}}, Er_RECLEN, FileType::Data, 0, 0},
    {"sum_and_count_255", "+F200,53 \"@DATA.TXT\"", {{"DATA.TXT", "x"}}, Er_NOERROR, FileType::Data, 253, 253},
    {"data_file_missing_with_lengths", "+F10 \"@DATA.TXT\"", {}, Er_NOFILE, FileType::Data, 0, 0},
    {"data_file_missing_without_lengths", "\"@DATA.TXT\"", {{"DATA.FLD", "FIELDS 4\n"}}, Er_NOFILE, FileType::Data, 0,
        0},
    {"data_file_found_in_lower_case", "+F10 \"@DATA.TXT\"", {{"data.txt", "x"}}, Er_NOERROR, FileType::Data, 10, 10},
    {"blank_in_directory", "+F10 \"@my dir/zal.dat\"", {{"my dir/ZAL.DAT", "x"}}, Er_NOERROR, FileType::Data, 10, 10},
    {"lengths_from_definition_file", "\"@DATA.TXT\"", {{"DATA.TXT", "x"}, {"DATA.FLD", "FIELDS 4 5\n"}}, Er_NOERROR,
        FileType::Data, 9, 9},
    {"lower_case_definition_file", "\"@DATA.TXT\"", {{"data.txt", "x"}, {"data.fld", "FIELDS 4 5\n"}}, Er_NOERROR,
        FileType::Data, 9, 9},
    {"no_definition_file", "\"@DATA.TXT\"", {{"DATA.TXT", "x"}}, Er_NOFIELDDEF, FileType::Data, 0, 0},
    {"definition_with_zero_length", "\"@DATA.TXT\"", {{"DATA.TXT", "x"}, {"DATA.FLD", "FIELDS 0 5\n"}}, Er_NOFIELDDEF,
        FileType::Data, 0, 0},
    {"definition_with_empty_list", "\"@DATA.TXT\"", {{"DATA.TXT", "x"}, {"DATA.FLD", "FIELDS\n"}}, Er_NOFIELDDEF,
        FileType::Data, 0, 0},
    {"definition_too_long_a_record", "\"@DATA.TXT\"", {{"DATA.TXT", "x"}, {"DATA.FLD", "FIELDS 200 54\n"}}, Er_RECLEN,
        FileType::Data, 0, 0},
    {"no_file_word_with_lengths", "+F10", {}, Er_NOFILE, FileType::Data, 0, 0},
    {"no_file_word_without_lengths", "+P1", {}, Er_NOFILE, FileType::Data, 0, 0},
    {"bare_directory", "+F10 \"@\"", {}, Er_NOFILE, FileType::Data, 0, 0},
};

// Rows are named by their name field, so each name must be unique and must use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CheckBeforeSending, ::testing::ValuesIn(kSendCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::core
