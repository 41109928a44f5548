// What a failed run says is wrong: the option word and its allowed range,
// the missing file, what is wrong in a .FLD file, the terminal's name.
#include "fault_reason.h"
#include "options.h"
#include "result.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zumo::core {
namespace {

// An option string that must fail to parse, and the exact reason text expected for it.
struct OptionCase {
    const char *name;
    std::string options;
    std::string reason;
};

// Failure messages name the row instead of dumping the struct's bytes.
void PrintTo(const OptionCase &row, std::ostream *os) { *os << row.name; }

class OptionFault : public ::testing::TestWithParam<OptionCase> { };

TEST_P(OptionFault, NamesTheWordAndWhatItAllows)
{
    const OptionCase &row = GetParam();
    TransferSettings settings;
    // The row is checked to fail first, so the reason is always compared for a string that the
    // parser really rejects.
    ASSERT_NE(parseOptionString(row.options, settings), Er_NOERROR) << "the row must be a faulty string";
    // optionFaultReason gets only the string, not the settings, and finds the first faulty word by
    // itself.
    EXPECT_EQ(optionFaultReason(row.options), row.reason);
}

// first_fault_wins has two bad words but expects only the first; too_long has 1017 characters, one
// over the limit of 1016 it names.
const OptionCase kOptionCases[] = {
    {"unknown_letter", "+p1 +Z1 A.TXT", "\"+Z1\": unknown option; the options are A B C F I L N P R T V X Y ! # ?"},
    {"speed", "+b12345 A.TXT",
        "\"+b12345\": the speed must be one of 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, "
        "115200, 128000, 256000"},
    {"port", "+p100 A.TXT", "\"+p100\": the port number must be 1-99"},
    {"timeout", "+L99999 A.TXT", "\"+L99999\": the time-out must be 0-65535 seconds"},
    {"timeout_letters", "+L3x A.TXT", "\"+L3x\": the time-out must be 0-65535 seconds"},
    {"field_too_long", "+F300 A.TXT", "\"+F300\": field lengths must be 1-254"},
    {"too_many_fields", "+F1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 A.TXT",
        "\"+F1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\": at most 16 field lengths"},
    {"field_separator", "+F5:5 A.TXT", "\"+F5:5\": field lengths are numbers separated by \",\" or \";\""},
    {"window_x", "+X70000 A.TXT", "\"+X70000\": the window position must be -65535 to 65535"},
    {"argument_after_flag", "+Rx A.TXT", "\"+Rx\": this option takes no such argument"},
    {"sign_without_letter", "+% A.TXT", "\"+%\": \"+\" or \"-\" must be followed by a letter, \"!\", \"#\" or \"?\""},
    {"bad_file_name", "+F5 TOOLONGNAME.TXT",
        "\"TOOLONGNAME.TXT\": not a valid file name (NAME.EXT, up to 8 and 3 characters)"},
    {"second_file_name", "+F5 A.TXT B.TXT", "\"B.TXT\": a second file name; the option string takes one"},
    {"first_fault_wins", "+b1 +p100 A.TXT",
        "\"+b1\": the speed must be one of 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, "
        "115200, 128000, 256000"},
    {"empty", "", "the option string is empty"},
    {"too_long", std::string(1017, 'A'), "the option string has 1017 characters; at most 1016"},
};

INSTANTIATE_TEST_SUITE_P(
    Words, OptionFault, ::testing::ValuesIn(kOptionCases), [](const auto &row) { return std::string(row.param.name); });

// Sending checks: "@" in the options and the reason stands for the test's
// directory.
struct SendCase {
    // Like the table in the other test file, but with the reason text in place of the parsed
    // fields.
    const char *name;
    std::string options;
    std::vector<std::pair<std::string, std::string>> files;
    int code;
    // The reason may contain '@' as well; some messages give the full path and others only the
    // bare file name.
    std::string reason;
};

void PrintTo(const SendCase &row, std::ostream *os) { *os << row.name; }

// Every '@' becomes the directory, and the search resumes past each insertion, so an '@' in the
// path itself is left alone.
std::string withDirectory(std::string text, const std::string &directory)
{
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + directory.size()))
        text.replace(at, 1, directory);
    return text;
}

// Each row gets its own fresh temporary directory.
class SendFault : public ::testing::TestWithParam<SendCase> {
protected:
    test::TempDir m_dir;
};

TEST_P(SendFault, NamesThePathAndTheFault)
{
    const SendCase &row = GetParam();
    for (const auto &[file, content] : row.files)
        m_dir.write(file, content);
    TransferSettings settings;
    ASSERT_EQ(parseOptionString(withDirectory(row.options, m_dir.path()), settings), Er_NOERROR);
    // The code must match before the reason is checked, because sendCheckReason is given that code
    // and builds its text from it.
    ASSERT_EQ(checkBeforeSending(settings), row.code);
    // The expected reason is expanded with the same directory, so rows that name a full path
    // compare equal.
    EXPECT_EQ(sendCheckReason(settings, row.code), withDirectory(row.reason, m_dir.path()));
}

// missing_file expects the C library's text for a missing file after the path; fld_zero_length
// expects no path at all.
const SendCase kSendCases[] = {
    {"missing_file", "+F5 @NONE.TXT", {}, Er_NOFILE,
        "cannot open the file to send @NONE.TXT: No such file or directory"},
    {"no_fld", "@A.TXT", {{"A.TXT", "x\r\n"}}, Er_NOFIELDDEF,
        "no field lengths for A.TXT: give +F or write A.FLD beside it"},
    {"fld_without_last_line_end", "@A.TXT", {{"A.TXT", "x\r\n"}, {"A.FLD", "FIELDS 5"}}, Er_NOFIELDDEF,
        "@A.FLD: the last line (the FIELDS line for A.TXT) has no line end"},
    {"fld_bad_list", "@A.TXT", {{"A.TXT", "x\r\n"}, {"A.FLD", "FIELDS 5,,6\r\n"}}, Er_NOFIELDDEF,
        "@A.FLD: the FIELDS list for A.TXT is not valid (lengths 0-254, at most 16, separated by blanks or one "
        "comma)"},
    {"fld_second_file", "@A.TXT", {{"A.TXT", "x\r\n"}, {"A.FLD", "FILE A.TXT\r\nFILE B.TXT\r\nFIELDS 5\r\n"}},
        Er_NOFIELDDEF, "@A.FLD: a FILE line follows FILE A.TXT before its FIELDS line"},
    {"fld_no_list_for_this_file", "@A.TXT", {{"A.TXT", "x\r\n"}, {"A.FLD", "FILE B.TXT\r\nFIELDS 5\r\n"}},
        Er_NOFIELDDEF, "@A.FLD has no FIELDS line for A.TXT"},
    {"fld_zero_length", "@A.TXT", {{"A.TXT", "x\r\n"}, {"A.FLD", "FIELDS 5 0\r\n"}}, Er_NOFIELDDEF,
        "the FIELDS line for A.TXT lists a field length of 0"},
    {"fld_sent_itself", "@A.FLD", {{"A.FLD", "FIELDS 5\r\n"}}, Er_NOFIELDDEF,
        "the file to send, A.FLD, is itself a field definition file"},
    {"program_file_with_fields", "+F5 @P.PD3", {{"P.PD3", "x\r\n"}}, Er_PARAM,
        "field lengths (+F) given for the program file P.PD3"},
    {"record_too_long", "+F200,200 @A.TXT", {{"A.TXT", "x\r\n"}}, Er_RECLEN,
        "the field lengths of A.TXT and their count exceed 255"},
};

INSTANTIATE_TEST_SUITE_P(
    Files, SendFault, ::testing::ValuesIn(kSendCases), [](const auto &row) { return std::string(row.param.name); });

// A receiving run with no name check reports that the terminal's file name may not be written;
// with nameCheck and a name and extension set, it names both files.
TEST(ProtocolFault, NamesTheTerminalsFileOnARefusal)
{
    TransferSettings settings;
    settings.receive = true;
    EXPECT_EQ(protocolReason(settings, Er_WRONGFILE, "EVIL.EXE"),
        "the terminal sent the file name \"EVIL.EXE\", which may not be written here");
    settings.nameCheck = true;
    settings.name = "DATA";
    settings.extension = ".TXT";
    EXPECT_EQ(protocolReason(settings, Er_WRONGFILE, "OTHER.TXT"), "the terminal sent OTHER.TXT, not DATA.TXT");
    // A code that has no reason text about the file gives an empty string.
    EXPECT_EQ(protocolReason(settings, Er_RCVTIMEOUT, "X.TXT"), "");
}

TEST(ProtocolFault, NamesAMissingReceivingDirectory)
{
    test::TempDir dir;
    TransferSettings settings;
    settings.receive = true;
    // The subdirectory "gone/" is never created, so the receiving directory does not exist.
    settings.directory = dir.path() + "gone/";
    settings.name = "A";
    settings.extension = ".TXT";
    // An empty file name is passed; the reason names only the directory.
    EXPECT_EQ(protocolReason(settings, Er_PATH, ""), "the receiving directory " + dir.path() + "gone/ does not exist");
}

} // namespace
} // namespace zumo::core
