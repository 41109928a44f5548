/*
 * Checks how SendFile turns a file into transfer records: how countRecords counts lines or
 * fixed-length records, how buildData pads or cuts each line to the record length, and how
 * buildHeader lays out the header block. Each test fills a MachineFixture's settings, writes the
 * content to a temporary file and builds a SendFile on the fixture's context. sendRecords counts
 * first, then builds one data block for each counted record and keeps only the record bytes. Each
 * row then compares the count, the records and the number of cut lines.
 */
#include "block_text.h"
#include "machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace zumo::test {
namespace {

using namespace zumo::protocol;
using core::FileType;

// Closes the stream when the pointer goes; a tmpfile is removed when it is closed.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr memoryFile(const std::string &content)
{
    FilePtr f(std::tmpfile());
    std::fwrite(content.data(), 1, content.size(), f.get());
    // Rewinds so that SendFile reads from the first byte written.
    std::rewind(f.get());
    return f;
}

struct Records {
    long count;
    std::vector<std::string> records; // record bytes of each data block
};

Records sendRecords(MachineFixture &fx, const std::string &content, unsigned *linesCut = nullptr)
{
    auto file = memoryFile(content);
    auto ctx = fx.context();
    SendFile send(ctx, file.get());
    Records out{send.countRecords(), {}};
    BlockBuffer text{};
    for (long i = 0; i < out.count; ++i) {
        const int n = send.buildData(text);
        // A negative result ends the loop and is kept as <n>, so a row can expect the error code
        // it gives.
        if (n < 0) {
            out.records.push_back("<" + std::to_string(n) + ">");
            break;
        }
        // DLE STX id(2) serial(5) record ETX crc(2)
        out.records.emplace_back(text.begin() + 9, text.begin() + n - 3);
    }
    // linesCut is read from the context's tally after all blocks are built.
    if (linesCut != nullptr)
        *linesCut = ctx.tally.linesCut;
    return out;
}

struct LineCase {
    const char *name;
    std::string content;
    unsigned recordLength;
    bool fixed;
    long count;
    std::vector<std::string> records;
    unsigned linesCut;
};

// With record length 3, ABCDEFGH gives the record ABC, while DEFGH is dropped and counted in
// linesCut, and XY is padded to three bytes with a blank. In CR LF text a lone CR or LF is record
// data, so A\nB is one three-byte record. A final Ctrl-Z is not a record, and a last line without
// CR LF is still one. With fixed length 3, a four-byte line fails the first block with -2.
const LineCase kLineCases[] = {
    {"crlf_lines", "AB\r\nCD\r\n", 2, false, 2, {"AB", "CD"}, 0},
    {"no_final_crlf_counts", "A\r\nB", 1, false, 2, {"A", "B"}, 0},
    {"final_ctrl_z_not_counted", "A\r\nB\x1a", 1, false, 2, {"A", "B"}, 0},
    {"ctrl_z_alone_after_last_line", "A\r\nB\r\n\x1a", 1, false, 2, {"A", "B"}, 0},
    {"lone_lf_is_data", "A\nB\r\n", 3, false, 1, {"A\nB"}, 0},
    {"lone_cr_is_data", "A\rB\r\n", 3, false, 1, {"A\rB"}, 0},
    {"short_line_padded_with_blanks", "AB\r\n", 5, false, 1, {"AB   "}, 0},
    {"long_line_cut_rest_not_a_record", "ABCDEFGH\r\nXY\r\n", 3, false, 2, {"ABC", "XY "}, 1},
    {"empty_file", "", 3, false, 0, {}, 0},
    {"empty_line_is_a_record", "\r\nA\r\n", 1, false, 2, {" ", "A"}, 0},
    // A file without any CR LF: LF ends the line, so no record is lost.
    {"lf_lines_are_records", "AAAA\nBBBB\nCCCC\n", 10, false, 3, {"AAAA      ", "BBBB      ", "CCCC      "}, 0},
    {"lf_lines_no_final_lf", "A\nB", 1, false, 2, {"A", "B"}, 0},
    {"lf_lines_final_ctrl_z", "A\nB\n\x1a", 1, false, 2, {"A", "B"}, 0},
    {"lf_lines_lone_cr_is_data", "A\rB\nC\n", 3, false, 2, {"A\rB", "C  "}, 0},
    {"lf_lines_long_ones_cut_and_counted", "ABCDE\nXY\nLMNOP\n", 3, false, 3, {"ABC", "XY ", "LMN"}, 2},
    {"lf_lines_empty_line_is_a_record", "\nA\n", 1, false, 2, {" ", "A"}, 0},
    // One CR LF anywhere makes the whole file CR LF text, lone LFs data.
    {"one_crlf_keeps_crlf_reading", "A\nB\nC\r\n", 5, false, 1, {"A\nB\nC"}, 0},
    {"line_of_exactly_record_length_not_cut", "ABC\r\n", 3, false, 1, {"ABC"}, 0},
    {"fixed_two_records", "ABC\r\nDEF\r\n", 3, true, 2, {"ABC", "DEF"}, 0},
    {"fixed_trailing_ctrl_z", "ABC\r\nDEF\r\n\x1a", 3, true, 2, {"ABC", "DEF"}, 0},
    {"fixed_malformed_record", "ABCD\r\nEF\r\n", 3, true, 2, {"<-2>"}, 0},
    {"fixed_lone_lf_inside_record", "A\nC\r\n", 3, true, 1, {"A\nC"}, 0},
};

class TextRecords : public testing::TestWithParam<LineCase> { };

TEST_P(TextRecords, CountsAndCutsRecords)
{
    const LineCase &c = GetParam();
    MachineFixture fx;
    fx.settings.fileType = FileType::Data;
    fx.settings.recordLength = c.recordLength;
    fx.settings.fixedLength = c.fixed;
    unsigned linesCut = 0;
    const Records got = sendRecords(fx, c.content, &linesCut);
    EXPECT_EQ(got.count, c.count);
    EXPECT_EQ(got.records, c.records);
    EXPECT_EQ(linesCut, c.linesCut);
}

// The 65535 'A's end with the CR at offset 65535 and the LF at 65536, on either side of 64 KiB. A
// count of 2 shows the pair was found and that the LF at offset 10 stayed data.
TEST(TextCount, CrLfSplitAcrossTheScanChunkStillFound)
{
    // The CR LF straddles the line-end scan's 64 KiB boundary: the file is
    // CR LF text, so its lone LFs stay record data.
    MachineFixture fx;
    fx.settings.fileType = FileType::Data;
    fx.settings.recordLength = 1;
    std::string content(64 * 1024 - 1, 'A');
    content[10] = '\n';
    content += "\r\nB\r\n";
    const Records got = sendRecords(fx, content);
    EXPECT_EQ(got.count, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextRecords, testing::ValuesIn(kLineCases), [](const auto &row) { return std::string(row.param.name); });

TEST(FixedLengthCount, UsesFileSizeRoundedUp)
{
    // Records here are 22 bytes, 20 plus CR LF. 44 and 45 bytes give 2, 46 gives 3, 22 gives 1 and
    // a single byte none, so a one-byte remainder is not a record but a two-byte one is.
    for (auto [size, expected] : {std::pair{44, 2L}, {45, 2L}, {46, 3L}, {0, 0L}, {1, 0L}, {22, 1L}}) {
        MachineFixture fx;
        fx.settings.recordLength = 20;
        fx.settings.fixedLength = true;
        auto file = memoryFile(std::string(static_cast<std::size_t>(size), 'x'));
        auto ctx = fx.context();
        SendFile send(ctx, file.get());
        EXPECT_EQ(send.countRecords(), expected) << "size " << size;
    }
}

// 32768 lines is one more than 32767, the largest five-digit serial that writeNumber takes, and
// the count gives kTooManyRecords.
TEST(TextCount, StopsAt32768Lines)
{
    MachineFixture fx;
    fx.settings.recordLength = 1;
    std::string content;
    for (int i = 0; i < 32768; ++i)
        content += "A\r\n";
    auto file = memoryFile(content);
    auto ctx = fx.context();
    SendFile send(ctx, file.get());
    EXPECT_EQ(send.countRecords(), kTooManyRecords);
}

TEST(TextCount, AbortSeenWhileCountingGivesMinusOne)
{
    MachineFixture fx;
    fx.settings.recordLength = 1;
    // Setting the abort code from the fake view's pump shows that counting pumps the view and
    // stops with -1 once the code is set.
    fx.view.onPump = [&](unsigned) { fx.abortCode = 90; };
    auto file = memoryFile("A\r\nB\r\n");
    auto ctx = fx.context();
    SendFile send(ctx, file.get());
    EXPECT_EQ(send.countRecords(), -1);
}

TEST(ProgramFile, ShortLinePaddedWithZeros)
{
    MachineFixture fx;
    fx.settings.fileType = FileType::PD3;
    fx.settings.recordLength = 128;
    const Records got = sendRecords(fx, "0123456789\r\n");
    ASSERT_EQ(got.records.size(), 1u);
    // Program files are padded with the character '0', not blanks: 10 bytes plus 118 make 128.
    EXPECT_EQ(got.records[0], "0123456789" + std::string(118, '0'));
}

TEST(Header, CarriesNameCountAndFieldDigits)
{
    MachineFixture fx;
    fx.settings.name = "DATA";
    fx.settings.extension = ".TXT";
    fx.settings.fileType = FileType::Data;
    fx.settings.fieldCount = 3;
    fx.settings.fieldLengths = {5, 10, 2};
    fx.settings.recordLength = 17;
    fx.settings.terminalId = {0x01, 0x02};
    auto file = memoryFile("");
    auto ctx = fx.context();
    SendFile send(ctx, file.get());
    send.total = 3;
    send.serialNo = 7;
    BlockBuffer text{};
    const int n = send.buildHeader(text);
    ASSERT_GT(n, 0);
    EXPECT_EQ(text[0], DLE);
    EXPECT_EQ(text[1], SOH);
    EXPECT_EQ(text[2], 0x01);
    EXPECT_EQ(text[3], 0x02);
    // The name is padded to 12 characters, followed by the total 00003, the field count 03, and
    // each field length in three digits: 005, 010, 002.
    EXPECT_EQ(std::string(text.begin() + 4, text.begin() + n - 3),
        "DATA.TXT    00003"
        "03005010002");
    // The check covers the block from the terminal id on, so running it over the check bytes as
    // well gives zero.
    EXPECT_EQ(crc16(std::span(text.data() + 2, static_cast<std::size_t>(n) - 2)), 0);
    // buildHeader resets the serial number from 7 to 0 and reports the file name to both the
    // result and the view.
    EXPECT_EQ(send.serialNo, 0);
    EXPECT_STREQ(fx.result, "DATA.TXT");
    EXPECT_EQ(fx.view.fileName, "DATA.TXT");
}

TEST(Header, ProgramFileHasNoFieldList)
{
    MachineFixture fx;
    fx.settings.name = "PROG";
    fx.settings.extension = ".PD3";
    fx.settings.fileType = FileType::PD3;
    fx.settings.recordLength = 128;
    auto file = memoryFile("");
    auto ctx = fx.context();
    SendFile send(ctx, file.get());
    send.total = 0;
    BlockBuffer text{};
    const int n = send.buildHeader(text);
    // A PD3 header ends after the total, with no field count or field lengths.
    EXPECT_EQ(std::string(text.begin() + 4, text.begin() + n - 3), "PROG.PD3    00000");
}

} // namespace
} // namespace zumo::test
