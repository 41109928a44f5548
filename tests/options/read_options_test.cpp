// Option strings with the code they give and the settings they leave.
#include "options.h"
#include "result.h"

#include <gtest/gtest.h>

#include <string>

namespace zumo::core {
namespace {

using Check = void (*)(const TransferSettings &);

// One row: options is the whole string handed to parseOptionString, code the expected result and
// check a function run on the settings afterwards; the captureless lambdas in the tables convert
// to the plain function pointer Check.
struct OptionCase {
    const char *name;
    std::string options;
    int code;
    Check check;
};

std::string separatorOf(const TransferSettings &s)
{
    // The separator buffer holds raw bytes and only the first separatorLength of them are the
    // separator, so control bytes inside it compare exactly.
    return {s.separator.begin(), s.separator.begin() + s.separatorLength};
}

// Joins times copies of part with glue: repeat("1", 3, ",") gives "1,1,1", repeat("+R", 2) gives
// "+R +R", and zero times gives an empty string.
std::string repeat(const std::string &part, int times, const std::string &glue = " ")
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? glue : "") + part;
    return out;
}

void PrintTo(const OptionCase &row, std::ostream *os) { *os << row.name; }

class ReadOptions : public ::testing::TestWithParam<OptionCase> { };

TEST_P(ReadOptions, GivesCodeAndSettings)
{
    const OptionCase &row = GetParam();
    TransferSettings settings;
    EXPECT_EQ(parseOptionString(row.options, settings), row.code) << row.options;
    // The check runs even when the code differs, so a row reports both a wrong code and wrong
    // settings.
    row.check(settings);
}

// Default-constructed settings, the reference for the values a refused option must leave alone.
const TransferSettings kDefaults;

// Rows whose settings should stay the defaults check the fields a fault
// could have touched.
void unchanged(const TransferSettings &s)
{
    EXPECT_EQ(s.baudRate, kDefaults.baudRate);
    EXPECT_EQ(s.portNumber, kDefaults.portNumber);
    // fieldCount, receive and name are held to fixed values rather than to kDefaults: no lengths,
    // no receive switch and no file word.
    EXPECT_EQ(s.fieldCount, 0u);
    EXPECT_EQ(s.timeoutSeconds, kDefaults.timeoutSeconds);
    EXPECT_EQ(s.windowKind, kDefaults.windowKind);
    EXPECT_FALSE(s.receive);
    EXPECT_TRUE(s.name.empty());
}

// Only rates in the parser's list are taken and a leading letter after B is passed over; a rate of
// forty nines must be refused rather than wrap round into some listed rate.
const OptionCase kBaudCases[] = {
    {"B9600_after_B300", "+B300 +B9600", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.baudRate, 9600u); }},
    {"B115200", "+B115200", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.baudRate, 115200u); }},
    {"lower_case_b", "+b57600", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.baudRate, 57600u); }},
    {"leading_letter_passed_over", "+BR38400", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.baudRate, 38400u); }},
    {"rate_not_in_list", "+B9601", Er_OPTION, unchanged},
    {"empty_rate", "+B", Er_OPTION, unchanged},
    {"letter_only", "+BX", Er_OPTION, unchanged},
    {"huge_rate_no_overflow", "+B" + std::string(40, '9'), Er_OPTION, unchanged},
};

// Lengths are split by commas or semicolons, must be 1 to 254, and at most 16 are kept across
// every F word. A fault keeps the lengths read before it: "+F10,20," leaves 2 and seventeen
// lengths leave 16. A bad length drops the rest of its word, so "+F0,5" adds nothing. Zero is
// refused here though DATA.FLD accepts it, and "-F" reads like "+F".
const OptionCase kFieldCases[] = {
    {"three_lengths", "+F10,20,5", Er_NOERROR,
        [](const TransferSettings &s) {
            // ASSERT_EQ returns from this lambda alone, so the indexing below is skipped when the
            // count is wrong.
            ASSERT_EQ(s.fieldCount, 3u);
            EXPECT_EQ(s.fieldLengths[0], 10);
            EXPECT_EQ(s.fieldLengths[1], 20);
            EXPECT_EQ(s.fieldLengths[2], 5);
        }},
    {"semicolon_separator", "+F7;8", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 2u); }},
    {"trailing_comma", "+F10,20,", Er_OPTION, [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 2u); }},
    {"leading_comma", "+F,10", Er_OPTION, unchanged},
    {"empty_list", "+F", Er_OPTION, unchanged},
    {"zero_length", "+F0", Er_FIELDLEN, unchanged},
    {"length_255", "+F255", Er_FIELDLEN, unchanged},
    {"length_254", "+F254", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.fieldLengths[0], 254); }},
    {"sixteen_lengths", "+F" + repeat("1", 16, ","), Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 16u); }},
    {"seventeen_lengths", "+F" + repeat("1", 17, ","), Er_FIELDCNT,
        [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 16u); }},
    {"two_F_words_add_up", "+F10 +F20", Er_NOERROR,
        [](const TransferSettings &s) {
            ASSERT_EQ(s.fieldCount, 2u);
            EXPECT_EQ(s.fieldLengths[1], 20);
        }},
    {"minus_sign_not_looked_at", "-F7", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 1u); }},
    {"letter_after_number", "+F10x", Er_OPTION, [](const TransferSettings &s) { EXPECT_EQ(s.fieldCount, 1u); }},
    {"rest_of_word_skipped_after_fault", "+F0,5", Er_FIELDLEN, unchanged},
};

// Ports run 0 to 99; timeouts and write delays take 0 to 65535, an empty value gives 30 and 2
// respectively, and both signs read the same for L and !. The terminal id takes 0 to 65535 and an
// empty value clears it.
const OptionCase kNumberCases[] = {
    {"port_1", "+P1", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.portNumber, 1u); }},
    {"port_lower_case", "+p7", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.portNumber, 7u); }},
    {"port_0_accepted", "+P0", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.portNumber, 0u); }},
    {"port_100", "+P100", Er_OPTION, unchanged},
    {"port_empty", "+P", Er_OPTION, unchanged},
    {"timeout_empty_gives_30", "+L5 +L", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.timeoutSeconds, 30u); }},
    {"timeout_0", "+L0", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.timeoutSeconds, 0u); }},
    {"timeout_65535", "-L65535", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.timeoutSeconds, 65535u); }},
    {"timeout_70000", "+L70000", Er_OPTION, unchanged},
    {"timeout_not_digits", "+L1x", Er_OPTION, unchanged},
    {"terminal_id_258", "+#258", Er_NOERROR,
        [](const TransferSettings &s) {
            // 258 is 1 * 256 + 2, so the id is stored high byte first.
            EXPECT_EQ(s.terminalId[0], 1);
            EXPECT_EQ(s.terminalId[1], 2);
        }},
    {"terminal_id_empty", "+#258 +#", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.terminalId[0], 0);
            EXPECT_EQ(s.terminalId[1], 0);
        }},
    {"terminal_id_65536", "+#65536", Er_OPTION, [](const TransferSettings &s) { EXPECT_EQ(s.terminalId[0], 0); }},
    {"write_delay_empty_gives_2", "+!", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.writeDelayMs, 2u); }},
    {"write_delay_50", "-!50", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.writeDelayMs, 50u); }},
    {"write_delay_too_long", "+!65536", Er_OPTION, [](const TransferSettings &s) { EXPECT_EQ(s.writeDelayMs, 0u); }},
};

// +V alone, or with any character other than 0 and 2, gives 1 and the rest of the word is ignored;
// -V gives 0 but refuses an argument. X and Y take -65535 to 65535; a bare +X clears the given
// flag, and setting Y leaves X unset.
const OptionCase kWindowCases[] = {
    {"V_alone_counter", "-V +V", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 1u); }},
    {"V2_bar", "+V2", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 2u); }},
    {"V0_none", "+V0", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 0u); }},
    {"V_other_character_counter", "+V0 +V9", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 1u); }},
    {"V_rest_of_word_ignored", "+V2abc", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 2u); }},
    {"minus_V_none", "-V", Er_NOERROR, [](const TransferSettings &s) { EXPECT_EQ(s.windowKind, 0u); }},
    {"minus_V_with_argument", "-V2", Er_OPTION, [](const TransferSettings &) {}},
    {"X_minus_20", "+X-20", Er_NOERROR,
        [](const TransferSettings &s) {
            // windowXGiven records that a position was given, apart from its value, which may be
            // negative.
            EXPECT_TRUE(s.windowXGiven);
            EXPECT_EQ(s.windowX, -20);
        }},
    {"X_alone_clears", "+X20 +X", Er_NOERROR, [](const TransferSettings &s) { EXPECT_FALSE(s.windowXGiven); }},
    {"X_70000", "+X70000", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.windowXGiven); }},
    {"X_minus_without_digits", "+X-", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.windowXGiven); }},
    {"Y_minus_65535", "-Y-65535", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_TRUE(s.windowYGiven);
            EXPECT_EQ(s.windowY, -65535);
            EXPECT_FALSE(s.windowXGiven);
        }},
    {"Y_minus_65536", "+Y-65536", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.windowYGiven); }},
};

// Switch letters ignore case; + sets and - clears. Text glued after R, N or another option is
// refused, though +Nx still sets its switch and the x of +Rx is not taken as a file word. An
// unknown letter gives Er_OPTION, but a digit, another sign or nothing after the sign gives
// Er_GENERAL. Control and high bytes before an option are passed over. The infrared name may hold
// 259 characters, and -I clears it whatever follows.
const OptionCase kSwitchCases[] = {
    {"switches_set", "+a +C +n +r", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_TRUE(s.append);
            EXPECT_TRUE(s.fixedLength);
            EXPECT_TRUE(s.nameCheck);
            EXPECT_TRUE(s.receive);
        }},
    {"switches_cleared", "+A +C +N +R -A -C -N -R", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_FALSE(s.append);
            EXPECT_FALSE(s.fixedLength);
            EXPECT_FALSE(s.nameCheck);
            EXPECT_FALSE(s.receive);
        }},
    {"two_options_in_one_quoted_word", "\"+A +R\"", Er_NOERROR,
        [](const TransferSettings &s) {
            // The quotes make "+A +R" a single word, yet the reader still finds both options in
            // it.
            EXPECT_TRUE(s.append);
            EXPECT_TRUE(s.receive);
        }},
    {"text_after_R", "+Rx", Er_OPTION,
        [](const TransferSettings &s) { EXPECT_TRUE(s.name.empty()) << "x is no file word"; }},
    {"text_after_N", "+Nx", Er_OPTION, [](const TransferSettings &s) { EXPECT_TRUE(s.nameCheck); }},
    {"option_glued_to_option", "+R+A", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.append); }},
    {"unknown_letter", "+Z", Er_OPTION, unchanged},
    {"digit_after_sign", "+1", Er_GENERAL, unchanged},
    {"sign_alone", "+", Er_GENERAL, unchanged},
    {"sign_after_sign", "++A", Er_GENERAL, unchanged},
    {"question_mark_accepted", "+?", Er_NOERROR, unchanged},
    {"controls_and_high_bytes_passed_over", "\x01\x7f\xC3+R", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_TRUE(s.receive); }},
    {"infrared_name_with_blank", "+I\"my lib.so\"", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.infraredLibrary, "my lib.so"); }},
    {"infrared_name_cleared", "+Ilib.so -Ianything", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_TRUE(s.infraredLibrary.empty()); }},
    {"infrared_name_259", "+I" + std::string(259, 'n'), Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.infraredLibrary.size(), 259u); }},
    {"infrared_name_260", "+I" + std::string(260, 'n'), Er_OPTION,
        [](const TransferSettings &s) { EXPECT_TRUE(s.infraredLibrary.empty()); }},
};

// Separators decode escapes: b, f, n, r and t in either case, \x or \X with one or two hex digits,
// and one to three octal digits. So \x41 and \101 are both 65, "A", and \X4a is 74, "J"; a third
// hex or fourth octal digit is a plain character, and \777, 511, does not fit a byte. A quoted
// character ends the value at its closing quote. The limit is 32 decoded bytes, so 32 "\t" pairs
// pass. A bare +T or -T clears it; -T with a value is refused.
const OptionCase kSeparatorCases[] = {
    {"quoted_character", "+T','", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_TRUE(s.separatorInUse);
            EXPECT_EQ(separatorOf(s), ",");
        }},
    {"quoted_character_rest_ignored", "+T'x'yz", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "x"); }},
    {"blank_inside_separator", "+T\"; \"", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "; "); }},
    {"letter_escapes_either_case", "+T\\b\\F\\n\\R\\t", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "\b\f\n\r\t"); }},
    {"hex_and_octal", "+T\\x41\\X4a\\101\\7z", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "AJA\az"); }},
    {"hex_two_digits_at_most", "+T\\x414", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "A4"); }},
    {"octal_three_digits_at_most", "+T\\1011", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(separatorOf(s), "A1"); }},
    {"octal_above_a_byte", "+T\\777", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"hex_without_digits", "+T\\xg", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"unknown_escape", "+T\\q", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"backslash_at_end", "+Ta\\", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"thirty_two_bytes", "+T" + std::string(32, 's'), Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.separatorLength, 32u); }},
    {"thirty_three_bytes", "+T" + std::string(33, 's'), Er_OPTION,
        [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"escapes_count_decoded_bytes", "+T" + repeat("\\t", 32, ""), Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.separatorLength, 32u); }},
    {"plus_T_alone_clears", "+T; +T", Er_NOERROR, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
    {"minus_T_clears", "+T; -T", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_FALSE(s.separatorInUse);
            // -T resets the length as well as the in-use flag.
            EXPECT_EQ(s.separatorLength, 0u);
        }},
    {"minus_T_with_argument", "-T;", Er_OPTION, [](const TransferSettings &s) { EXPECT_FALSE(s.separatorInUse); }},
};

// Name and extension are upper-cased while the directory keeps its case; backslashes become
// slashes and a leading drive letter is split off. A dot inside the directory does not start the
// extension. The name may hold at most 8 characters and may not be empty before an extension,
// though a bare directory is accepted. The extension sets fileType. A second file word gives
// Er_FILENAME and keeps the first.
const OptionCase kFileWordCases[] = {
    {"lower_case_name_upper_cased", "data.txt", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.name, "DATA");
            EXPECT_EQ(s.extension, ".TXT");
            EXPECT_EQ(s.fileType, FileType::Data);
        }},
    {"quoted_blank_in_directory", "+F10 \"my dir/zal.dat\" -R", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.directory, "my dir/");
            EXPECT_EQ(s.name, "ZAL");
            // path() joins directory, name and extension as they are stored.
            EXPECT_EQ(s.path(), "my dir/ZAL.DAT");
        }},
    {"backslashes_read_as_slashes", "sub\\dir\\prog.pd3", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.directory, "sub/dir/");
            EXPECT_EQ(s.fileType, FileType::PD3);
        }},
    {"drive_letter", "C:\\DIR\\X.EX3", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.drive, "C:");
            EXPECT_EQ(s.directory, "/DIR/");
            EXPECT_EQ(s.fileType, FileType::EX3);
        }},
    {"absolute_path_kept", "/var/data/x.fn3", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.drive, "");
            EXPECT_EQ(s.directory, "/var/data/");
            EXPECT_EQ(s.fileType, FileType::FN3);
        }},
    {"dots_in_directory", "../a.b/c", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.directory, "../a.b/");
            EXPECT_EQ(s.name, "C");
            EXPECT_EQ(s.extension, "");
        }},
    {"receive_placeholder", "+R (File).txt", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_EQ(s.name, "(FILE)"); }},
    {"nine_character_name", "ABCDEFGHI.TXT", Er_FILENAME, unchanged},
    {"extension_alone", "dir/.TXT", Er_FILENAME, unchanged},
    {"bare_directory", "some/dir/", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_TRUE(s.name.empty());
            EXPECT_EQ(s.directory, "some/dir/");
        }},
    {"two_file_words", "A.TXT B.TXT", Er_FILENAME, [](const TransferSettings &s) { EXPECT_EQ(s.name, "A"); }},
    {"file_word_after_option_in_quoted_word", "\"+R a.txt\"", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_TRUE(s.receive);
            EXPECT_EQ(s.name, "A");
        }},
};

// The first fault's code is returned, yet every later word is still read. The string may be at
// most 1016 characters, as "+L1", 1011 blanks and "+R" make 3 + 1011 + 2 = 1016, and at most 255
// words; an empty string is refused.
const OptionCase kWholeStringCases[] = {
    {"first_fault_wins", "+Z +F0 A.TXT B.TXT +1", Er_OPTION, [](const TransferSettings &) {}},
    {"field_fault_before_option_fault", "+F0 +P100", Er_FIELDLEN, [](const TransferSettings &) {}},
    {"words_after_fault_still_read", "+Z +P5 +R", Er_OPTION,
        [](const TransferSettings &s) {
            // +Z is refused, yet the port and receive switch after it still take effect.
            EXPECT_EQ(s.portNumber, 5u);
            EXPECT_TRUE(s.receive);
        }},
    {"empty_string", "", Er_OPTION, unchanged},
    {"length_1016_accepted", "+L1" + std::string(1011, ' ') + "+R", Er_NOERROR,
        [](const TransferSettings &s) { EXPECT_TRUE(s.receive); }},
    {"length_1017", "+L1" + std::string(1012, ' ') + "+R", Er_OPTION, unchanged},
    {"words_255", repeat("+R", 255), Er_NOERROR, [](const TransferSettings &s) { EXPECT_TRUE(s.receive); }},
    {"words_256", repeat("+R", 256), Er_OPTION, unchanged},
    {"front_end_string", "+p1 +b115200 +F30 \"work dir/zal.dat\" -R", Er_NOERROR,
        [](const TransferSettings &s) {
            EXPECT_EQ(s.portNumber, 1u);
            EXPECT_EQ(s.baudRate, 115200u);
            EXPECT_EQ(s.fieldCount, 1u);
            EXPECT_EQ(s.path(), "work dir/ZAL.DAT");
            EXPECT_FALSE(s.receive);
        }},
};

// gtest prefixes each test name with its instantiation name, so rows in different tables may share
// a name but rows within one table may not.
auto rowName = [](const auto &row) { return std::string(row.param.name); };

INSTANTIATE_TEST_SUITE_P(Baud, ReadOptions, ::testing::ValuesIn(kBaudCases), rowName);
INSTANTIATE_TEST_SUITE_P(Fields, ReadOptions, ::testing::ValuesIn(kFieldCases), rowName);
INSTANTIATE_TEST_SUITE_P(Numbers, ReadOptions, ::testing::ValuesIn(kNumberCases), rowName);
INSTANTIATE_TEST_SUITE_P(Window, ReadOptions, ::testing::ValuesIn(kWindowCases), rowName);
INSTANTIATE_TEST_SUITE_P(Switches, ReadOptions, ::testing::ValuesIn(kSwitchCases), rowName);
INSTANTIATE_TEST_SUITE_P(Separator, ReadOptions, ::testing::ValuesIn(kSeparatorCases), rowName);
INSTANTIATE_TEST_SUITE_P(FileWord, ReadOptions, ::testing::ValuesIn(kFileWordCases), rowName);
INSTANTIATE_TEST_SUITE_P(WholeString, ReadOptions, ::testing::ValuesIn(kWholeStringCases), rowName);

// readOptionWords reads a word list that did not come through the splitter.
TEST(ReadOptionWords, ReadsEveryWordOfAGivenList)
{
    TransferSettings settings;
    // The list holds an empty word and an unknown option; the call answers Er_OPTION while the
    // port before them and the file word after them still take effect.
    EXPECT_EQ(readOptionWords({"+P3", "", "+Q", "x.txt"}, settings), Er_OPTION);
    EXPECT_EQ(settings.portNumber, 3u);
    EXPECT_EQ(settings.name, "X");
}

} // namespace
} // namespace zumo::core
