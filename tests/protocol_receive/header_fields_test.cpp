// The header's fields read from the stored block alone: every field's
// bounds, the first fault in reading order, and the answer to each fault.
#include "header_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zumo::test {
namespace {

using core::FileType;
using protocol::BlockVerdict;
using protocol::HeaderFault;
using protocol::TerminalId;

// parseHeader is always told to expect kOurId, so a block stored under kOtherId must come back as
// OtherTerminal with no name read.
constexpr TerminalId kOurId{0x12, 0x34};
constexpr TerminalId kOtherId{0x55, 0x66};

// As the receive buffer holds it: ID, text, terminator, two check bytes
// (their value is the integrity check's business, not the parser's).
std::vector<std::uint8_t> storedHeader(const std::string &text, TerminalId id = kOurId)
{
    std::vector<std::uint8_t> block{id[0], id[1]};
    block.insert(block.end(), text.begin(), text.end());
    block.insert(block.end(), {protocol::ETX, 0xAB, 0xCD});
    return block;
}

// Builds the repeated field parts: repeated("014", 16) gives sixteen lengths of 14, a record of
// 224.
std::string repeated(const std::string &part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

// One header text and what parsing it must give. The earlier the fault, the fewer fields the test
// compares, so a row's later fields are checked only when its header has no fault.
struct ParseCase {
    const char *name;
    std::string text;
    TerminalId id;
    HeaderFault fault;
    bool nameRead;
    std::string fileName; // name and extension as read
    FileType type;
    long records;
    std::vector<unsigned> fieldLengths;
    unsigned recordLength;
};

// These rows lay the text out as a twelve-character name and extension, five count digits, and,
// for data files, two field-count digits and three digits per field. The first row reads as 3
// records with fields of 5 and 10, a record of 15. The limits come in pairs: a count of 32767 and
// 16 fields pass, while 32768 and 17 fail. Field lengths of 0 and 255 fail. Fields of 252 and 1
// plus their count of 2 make 255 and pass; 252, 2 and 2 make 256, one past the span.
const ParseCase kParseCases[] = {
    {"DataFile",
        "DATA.TXT    00003"
        "02"
        "005010",
        kOurId, HeaderFault::None, true, "DATA.TXT", FileType::Data, 3, {5, 10}, 15},
    {"LowerCaseNameIsUpperCased",
        "data.txt    00001"
        "01"
        "003",
        kOurId, HeaderFault::None, true, "DATA.TXT", FileType::Data, 1, {3}, 3},
    {"NameWithoutExtension",
        "LIST        00000"
        "01"
        "001",
        kOurId, HeaderFault::None, true, "LIST", FileType::Data, 0, {1}, 1},
    {"ProgramPd3", "PROG.PD3    00002", kOurId, HeaderFault::None, true, "PROG.PD3", FileType::PD3, 2, {}, 128},
    {"ProgramFn3", "KEYS.FN3    00001", kOurId, HeaderFault::None, true, "KEYS.FN3", FileType::FN3, 1, {}, 130},
    {"MostRecords",
        "DATA.TXT    32767"
        "01"
        "001",
        kOurId, HeaderFault::None, true, "DATA.TXT", FileType::Data, 32767, {1}, 1},
    {"SixteenFields",
        "D           00001"
        "16" +
            repeated("014", 16),
        kOurId, HeaderFault::None, true, "D", FileType::Data, 1, std::vector<unsigned>(16, 14), 16 * 14},
    // Field lengths plus their count: 255 at most.
    {"LongestRecord",
        "DATA.TXT    00001"
        "02"
        "252001",
        kOurId, HeaderFault::None, true, "DATA.TXT", FileType::Data, 1, {252, 1}, 253},
    {"TooShortForTheCount", "DATA.TXT    0000", kOurId, HeaderFault::TooShort, false, "", FileType::Data, 0, {}, 0},
    {"OtherTerminal",
        "DATA.TXT    00001"
        "01"
        "003",
        kOtherId, HeaderFault::OtherTerminal, false, "", FileType::Data, 0, {}, 0},
    {"NameStartsWithDash",
        "-ATA.TXT    00001"
        "01"
        "003",
        kOurId, HeaderFault::BadName, false, "", FileType::Data, 0, {}, 0},
    {"BlankInsideTheName",
        "DA TA.TXT   00001"
        "01"
        "003",
        kOurId, HeaderFault::BadName, false, "", FileType::Data, 0, {}, 0},
    {"NameOfNineCharacters",
        "NINECHARS.T 00001"
        "01"
        "003",
        kOurId, HeaderFault::BadName, false, "", FileType::Data, 0, {}, 0},
    {"CountNotDigits",
        "DATA.TXT    0000A"
        "01"
        "003",
        kOurId, HeaderFault::BadRecordCount, true, "DATA.TXT", FileType::Data, -1, {}, 0},
    {"CountAbove32767",
        "DATA.TXT    32768"
        "01"
        "003",
        kOurId, HeaderFault::BadRecordCount, true, "DATA.TXT", FileType::Data, -1, {}, 0},
    {"ProgramWithFields",
        "PROG.PD3    00001"
        "01"
        "003",
        kOurId, HeaderFault::WrongLength, true, "PROG.PD3", FileType::PD3, 1, {}, 0},
    {"DataWithoutFields",
        "DATA.TXT    00001"
        "01",
        kOurId, HeaderFault::WrongLength, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"FewerFieldsThanCounted",
        "DATA.TXT    00001"
        "02"
        "003",
        kOurId, HeaderFault::WrongLength, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"NoFieldCounted",
        "DATA.TXT    00001"
        "00"
        "003",
        kOurId, HeaderFault::BadFieldCount, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"SeventeenFields",
        "DATA.TXT    00001"
        "17" +
            repeated("001", 17),
        kOurId, HeaderFault::BadFieldCount, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"FieldOfZero",
        "DATA.TXT    00001"
        "02"
        "003000",
        kOurId, HeaderFault::BadFieldLength, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"FieldAbove254",
        "DATA.TXT    00001"
        "01"
        "255",
        kOurId, HeaderFault::BadFieldLength, true, "DATA.TXT", FileType::Data, 1, {}, 0},
    {"RecordAboveItsSpan",
        "DATA.TXT    00001"
        "02"
        "252002",
        kOurId, HeaderFault::RecordTooLong, true, "DATA.TXT", FileType::Data, 1, {}, 0},
};

class HeaderParseTest : public ::testing::TestWithParam<ParseCase> { };

TEST_P(HeaderParseTest, FieldsOrTheFirstFault)
{
    const ParseCase &c = GetParam();
    // The stored block goes in with the ID to expect; the result carries the first fault in
    // reading order and the fields read before it.
    const auto parsed = protocol::parseHeader(storedHeader(c.text, c.id), kOurId);

    EXPECT_EQ(parsed.fault, c.fault);
    EXPECT_EQ(parsed.nameRead(), c.nameRead);
    // Without a name (too short, other terminal, bad name) there is nothing more to compare.
    if (!c.nameRead)
        return;
    EXPECT_EQ(parsed.fields.name + parsed.fields.extension, c.fileName);
    EXPECT_EQ(parsed.fields.type, c.type);
    // A bad count leaves records unusable, so only the name and type are compared.
    if (c.fault == HeaderFault::BadRecordCount)
        return;
    EXPECT_EQ(parsed.fields.records, c.records);
    // Length and field faults still yield the record count; only a header without a fault is
    // compared down to its fields.
    if (c.fault != HeaderFault::None)
        return;
    // Only the first fieldCount lengths are compared; whatever lies beyond them is not checked.
    const std::vector<unsigned> lengths(
        parsed.fields.fieldLengths.begin(), parsed.fields.fieldLengths.begin() + parsed.fields.fieldCount);
    EXPECT_EQ(lengths, c.fieldLengths);
    EXPECT_EQ(parsed.fields.recordLength, c.recordLength);
}

INSTANTIATE_TEST_SUITE_P(Header, HeaderParseTest, ::testing::ValuesIn(kParseCases),
    [](const auto &row) { return std::string(row.param.name); });

// Each fault maps to one verdict. A header too short or of the wrong length is refused, one for
// another terminal is ignored, and every fault in the name, count, fields or record span ends the
// receive with Er_RCVHEADER.
TEST(HeaderFaultVerdict, RefuseIgnoreOrEndWith70)
{
    struct Row {
        HeaderFault fault;
        BlockVerdict verdict;
    };
    const Row rows[] = {
        {HeaderFault::None, BlockVerdict::accept()},
        {HeaderFault::TooShort, BlockVerdict::refuse()},
        {HeaderFault::WrongLength, BlockVerdict::refuse()},
        {HeaderFault::OtherTerminal, BlockVerdict::ignore()},
        {HeaderFault::BadName, BlockVerdict::end(Er_RCVHEADER)},
        {HeaderFault::BadRecordCount, BlockVerdict::end(Er_RCVHEADER)},
        {HeaderFault::BadFieldCount, BlockVerdict::end(Er_RCVHEADER)},
        {HeaderFault::BadFieldLength, BlockVerdict::end(Er_RCVHEADER)},
        {HeaderFault::RecordTooLong, BlockVerdict::end(Er_RCVHEADER)},
    };
    for (const Row &row : rows) {
        const BlockVerdict verdict = protocol::verdictOn(row.fault);
        EXPECT_EQ(verdict, row.verdict) << static_cast<int>(row.fault);
        // A verdict carries an error code exactly when its kind is End, so accept, refuse and
        // ignore all report Er_NOERROR for every row here.
        EXPECT_EQ(verdict.code() != Er_NOERROR, verdict.kind() == BlockVerdict::Kind::End);
    }
}

} // namespace
} // namespace zumo::test
