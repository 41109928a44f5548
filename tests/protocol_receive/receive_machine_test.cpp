// receiveFile() against a scripted terminal: records, field definition files,
// replies, refusals, time-outs and what stays on disk.
#include "terminal_script.h"

#include "result.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace zumo::test {
namespace {

using protocol::ACK;
using protocol::EOT;
using protocol::NAK;

// The first line every generated definition file must start with; tests check it as a prefix.
const std::string kFld = "* created by Orvanta for Windows95/NT DLL Version 1.02\r\n";

// The last two lines of a field definition file, CR LF included.
std::string lastTwoLines(const std::string &text)
{
    std::size_t at = text.size();
    for (int lines = 0; lines < 3 && at > 0; ++lines)
        at = text.rfind('\n', at - 1);
    return text.substr(at + 1);
}

// Each 17-byte record is split into 5, 10 and 2 bytes, with ';' between the fields and CR LF after
// them, 21 bytes a line. Three lines make the size 63 written in DATA.FLD.
TEST_F(ReceiveTest, DataFileArrivesAsLinesWithSeparatorBetweenFields)
{
    settings.separator[0] = ';';
    settings.separatorLength = 1;
    settings.separatorInUse = true;
    // The numbers field holds the record count in 5 digits, the field count in 2 digits and one
    // 3-digit length per field, as the expected definition lines show.
    script(header("DATA.TXT    ",
               "00003"
               "03"
               "005"
               "010"
               "002"),
        {dataBlock(1, bytesOf("AAAAABBBBBBBBBBCC")), dataBlock(2, bytesOf("abcde0123456789xy")),
            dataBlock(3, bytesOf("12345          ZZ"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    // Six ACKs: the call, the header, the three blocks and the terminal's closing EOT.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, ACK, ACK, ACK}));
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "AAAAA;BBBBBBBBBB;CC\r\nabcde;0123456789;xy\r\n12345;          ;ZZ\r\n");
    const std::string fld = readAll(dir / "DATA.FLD");
    EXPECT_EQ(fld.rfind(kFld + "*   ", 0), 0U) << fld;
    EXPECT_NE(fld.find("\r\nfile\tDATA.TXT\r\n"), std::string::npos);
    EXPECT_NE(fld.find("\r\nsize\t63\r\n"), std::string::npos);
    EXPECT_EQ(lastTwoLines(fld), "records\t3\r\nfields\t5 10 2\r\n");
    // Each pair is records done and records announced, reported once after the header and once
    // after each record.
    EXPECT_EQ(view.updates, (std::vector<std::pair<unsigned, long>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

TEST_F(ReceiveTest, OneFieldOneRecordWritesSingularLines)
{
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "020"),
        {dataBlock(1, bytesOf("01234567890123456789"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "01234567890123456789\r\n");
    // With one record and one field, both keywords stay singular.
    EXPECT_EQ(lastTwoLines(readAll(dir / "DATA.FLD")), "record\t1\r\nfield\t20\r\n");
}

TEST_F(ReceiveTest, FileWordTakesTheTerminalsName)
{
    // The "(file)" target takes the name the terminal sends, upper-cased, and reports that name in
    // resultBuffer and to the view.
    setTarget("(file)", "");
    script(header("stock.dat   ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, bytesOf("abc"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_STREQ(resultBuffer, "STOCK.DAT");
    EXPECT_EQ(view.fileName, "STOCK.DAT");
    EXPECT_EQ(readAll(dir / "STOCK.DAT"), "abc\r\n");
    // The definition file is named after the data file, with ".FLD" in place of its extension.
    EXPECT_EQ(listing(), (std::vector<std::string>{"STOCK.DAT", "STOCK.FLD"}));
}

// With nameCheck on, "data" plus ".txt" matches the announced DATA.TXT because case is ignored.
TEST_F(ReceiveTest, NameCheckIgnoresCaseButRefusesAnotherName)
{
    settings.nameCheck = true;
    setTarget("data", ".txt");
    script(header("DATA.TXT    ",
               "00000"
               "01"
               "003"),
        {});
    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

TEST_F(ReceiveTest, NameCheckOnAnotherNameGives77)
{
    settings.nameCheck = true;
    setTarget("DATB", ".TXT");
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {});

    EXPECT_EQ(run(), core::Er_WRONGFILE);
    // The call is ACKed, the header is answered with EOT and the terminal's closing EOT is ACKed;
    // no file is opened.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, EOT, ACK}));
    // The result buffer keeps the text the fixture put there, since no name is reported.
    EXPECT_STREQ(resultBuffer, "untouched");
    EXPECT_TRUE(listing().empty());
}

TEST_F(ReceiveTest, ProgramFileIntoDataNameGives2)
{
    setTarget("DATA", ".TXT");
    // A program header carries only the record count, with no field section.
    script(header("PROG.PD3    ", "00001"), {});

    EXPECT_EQ(run(), core::Er_FILENAME);
    EXPECT_EQ(replyCodes(), (Bytes{ACK, EOT, ACK}));
    EXPECT_TRUE(listing().empty());
}

TEST_F(ReceiveTest, ProgramFileGetsNoFieldDefinition)
{
    setTarget("(file)", "");
    // A program file still gets CR LF after its record, but no definition file.
    script(header("PROG.PD3    ", "00001"), {dataBlock(1, Bytes(128, '7'))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "PROG.PD3"), std::string(128, '7') + "\r\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"PROG.PD3"}));
}

// A received ".FLD" file is stored as data and gets no second definition file beside it.
TEST_F(ReceiveTest, ReceivedFieldDefinitionFileGetsNoneOfItsOwn)
{
    setTarget("(file)", "");
    script(header("LAYOUT.FLD  ",
               "00001"
               "01"
               "010"),
        {dataBlock(1, bytesOf("fields 5 5"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "LAYOUT.FLD"), "fields 5 5\r\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"LAYOUT.FLD"}));
}

// The repeated block 1 is ACKed again so the terminal can move on, but its record is written once.
TEST_F(ReceiveTest, RepeatedBlockIsAcknowledgedAgainAndWrittenOnce)
{
    script(header("DATA.TXT    ",
               "00002"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one")), dataBlock(1, bytesOf("one")), dataBlock(2, bytesOf("two"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, ACK, ACK, ACK}));
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "one\r\ntwo\r\n");
}

// -- refusals ------------------------------------------------------------------------
//
// Named terminal scripts that make the PC refuse (NAK) what it gets, and what
// the run must leave behind. A field left empty is not checked.

struct Exchange {
    // What the terminal sends first, and then one reply for each write of the PC.
    Bytes first;
    std::vector<Bytes> replies;
};

Bytes damagedBlock(unsigned serial, const std::string &record)
{
    Bytes block = dataBlock(serial, bytesOf(record));
    // Flipping the low bit of the last byte makes the block fail its check without changing its
    // length.
    block.back() ^= 0x01;
    return block;
}

// As ReceiveTest::script: ENQ, the header, the blocks, the closing EOT.
Exchange wholeExchange(const Bytes &hdr, std::vector<Bytes> blocks)
{
    // The call carries kOtherId, as the terminal's call does in ReceiveTest::script.
    Exchange e{control(protocol::ENQ, kOtherId), {hdr}};
    e.replies.insert(e.replies.end(), blocks.begin(), blocks.end());
    e.replies.push_back(control(EOT));
    return e;
}

// A call with the PC's own ID, then `lead`, then `refused` ten times, then EOT.
Exchange refusedTenTimes(std::vector<Bytes> lead, const Bytes &refused)
{
    Exchange e{control(protocol::ENQ), std::move(lead)};
    // insert(end, 10, refused) queues ten copies, one answer to each of the PC's refusals.
    e.replies.insert(e.replies.end(), 10, refused);
    e.replies.push_back(control(EOT));
    return e;
}

// The damaged block is refused with NAK and its resend is accepted, so DATA.TXT holds "one" once.
Exchange badCheckThenResent()
{
    return wholeExchange(header("DATA.TXT    ",
                             "00001"
                             "01"
                             "003"),
        {damagedBlock(1, "one"), dataBlock(1, bytesOf("one"))});
}

Exchange serialNumberSkipped()
{
    // Block 2 arrives while block 1 is expected and is refused; then 1 and 2 come in order.
    return wholeExchange(header("DATA.TXT    ",
                             "00002"
                             "01"
                             "003"),
        {dataBlock(2, bytesOf("two")), dataBlock(1, bytesOf("one")), dataBlock(2, bytesOf("two"))});
}

Exchange blockDamagedTenTimes()
{
    return refusedTenTimes({header("DATA.TXT    ",
                               "00001"
                               "01"
                               "003")},
        damagedBlock(1, "one"));
}

Exchange enquiryWithOurIdTenTimes() { return refusedTenTimes({}, control(protocol::ENQ)); }

Exchange secondBlockDamagedTenTimes()
{
    return refusedTenTimes({header("DATA.TXT    ",
                                "00002"
                                "01"
                                "003"),
                               dataBlock(1, bytesOf("one"))},
        damagedBlock(2, "two"));
}

// Expands each (code, times) pair into a run, so {{ACK, 2}, {NAK, 10}} gives two ACKs and then ten
// NAKs.
Bytes codes(std::initializer_list<std::pair<std::uint8_t, int>> runs)
{
    Bytes all;
    for (const auto &[code, times] : runs)
        all.insert(all.end(), static_cast<std::size_t>(times), code);
    return all;
}

struct RefusalCase {
    const char *name;
    // Builds the Exchange when the test runs, not when the table is made.
    Exchange (*script)();
    int result;
    bool append = false;
    const char *oldFile = nullptr; // DATA.TXT before the run
    // Optional expectations are checked only when set.
    std::optional<Bytes> replies = {};
    std::optional<std::string> file = {}; // DATA.TXT after the run
    std::optional<std::vector<std::string>> listing = {};
};

// After ten NAKs the run ends with Er_RCVNAK and the terminal's closing EOT is still ACKed. In
// append mode the old DATA.TXT survives that failure unchanged.
const RefusalCase kRefusalCases[] = {
    {.name = "BadCheckIsRefusedAndTheResentBlockAccepted",
        .script = badCheckThenResent,
        .result = core::Er_NOERROR,
        .replies = Bytes{ACK, ACK, NAK, ACK, ACK},
        .file = "one\r\n"},
    {.name = "SkippedSerialNumberIsRefused",
        .script = serialNumberSkipped,
        .result = core::Er_NOERROR,
        .replies = Bytes{ACK, ACK, NAK, ACK, ACK, ACK},
        .file = "one\r\ntwo\r\n"},
    {.name = "TenthRefusalGives53AndLeavesNoFile",
        .script = blockDamagedTenTimes,
        .result = core::Er_RCVNAK,
        .replies = codes({{ACK, 2}, {NAK, 10}, {ACK, 1}}),
        .listing = std::vector<std::string>{}},
    {.name = "EnquiryWithOurIdWhileWaitingForHeaderIsRefusedTenTimes",
        .script = enquiryWithOurIdTenTimes,
        .result = core::Er_RCVNAK,
        .replies = codes({{ACK, 1}, {NAK, 10}, {ACK, 1}})},
    {.name = "AppendModeLeavesTheOldFileOnFailure",
        .script = secondBlockDamagedTenTimes,
        .result = core::Er_RCVNAK,
        .append = true,
        .oldFile = "old\r\n",
        .file = "old\r\n",
        .listing = std::vector<std::string>{"DATA.TXT"}},
};

class RefusalTest : public ReceiveTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RefusalTest, RepliesAndWhatIsLeft)
{
    const RefusalCase &c = GetParam();
    settings.append = c.append;
    if (c.oldFile != nullptr) {
        writeAll(dir / "DATA.TXT", c.oldFile);
    }
    // The case's Exchange replaces the fixture's script: first is what the terminal sends first,
    // and replies are its answers.
    Exchange e = c.script();
    first = std::move(e.first);
    replies = std::move(e.replies);

    EXPECT_EQ(run(), c.result);
    if (c.replies) {
        EXPECT_EQ(replyCodes(), *c.replies);
    }
    if (c.file) {
        EXPECT_EQ(readAll(dir / "DATA.TXT"), *c.file);
    }
    if (c.listing) {
        EXPECT_EQ(listing(), *c.listing);
    }
}

INSTANTIATE_TEST_SUITE_P(Receive, RefusalTest, ::testing::ValuesIn(kRefusalCases),
    [](const auto &row) { return std::string(row.param.name); });

// The header and block tagged kOtherId belong to another terminal and get no reply; only the
// untagged copies are answered.
TEST_F(ReceiveTest, BlocksOfAnotherTerminalGetNoReply)
{
    script(concat({header("DATA.TXT    ",
                       "00001"
                       "01"
                       "003",
                       kOtherId),
               header("DATA.TXT    ",
                   "00001"
                   "01"
                   "003")}),
        {concat({dataBlock(1, bytesOf("xxx"), kOtherId), dataBlock(1, bytesOf("one"))})});

    EXPECT_EQ(run(), core::Er_NOERROR);
    // Four ACKs: the call, the header, the one block and the closing EOT.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, ACK}));
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "one\r\n");
}

TEST_F(ReceiveTest, DoubledDleStoresOneByte)
{
    // 0x10 is the DLE byte. The test's name has it doubled on the line, and the file must hold it
    // once.
    const Bytes record{'a', 0x10, 'b'};
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, record)});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "DATA.TXT"),
        std::string("a\x10"
                    "b\r\n"));
}

TEST_F(ReceiveTest, HeaderOfNoRecordsFinishesAnEmptyFile)
{
    script(header("DATA.TXT    ",
               "00000"
               "02"
               "004"
               "006"),
        {});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK}));
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "");
    const std::string fld = readAll(dir / "DATA.FLD");
    EXPECT_NE(fld.find("\r\nsize\t0\r\n"), std::string::npos);
    EXPECT_EQ(lastTwoLines(fld), "record\t0\r\nfields\t4 6\r\n");
}

TEST_F(ReceiveTest, SilentTerminalGives51)
{
    // With no script at all, the PC waits out its time-out and closes with EOT.
    EXPECT_EQ(run(), core::Er_RCVTIMEOUT);
    EXPECT_EQ(replyCodes(), (Bytes{EOT}));
}

TEST_F(ReceiveTest, SilenceAfterTheLastRecordGives51AndLeavesNoFile)
{
    // The false argument leaves out the terminal's closing EOT, so the line goes silent after the
    // record.
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one"))}, false);

    EXPECT_EQ(run(), core::Er_RCVTIMEOUT);
    // The call, header and record are ACKed; the run's own EOT follows the time-out, and no file
    // is kept.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, EOT}));
    EXPECT_TRUE(listing().empty());
}

// Records are gathered, not written one system call each; while the line
// stays quiet the gathered ones are written to the temporary.
TEST_F(ReceiveTest, QuietLineWritesTheGatheredRecordsOut)
{
    script(header("DATA.TXT    ",
               "00002"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one"))}, false);
    std::uintmax_t largestTemporary = 0;
    // The view calls onPump on each pump while the run waits; here it records the largest
    // temporary seen.
    view.onPump = [&](unsigned) {
        for (const auto &name : listing())
            if (name.rfind(".zumo-", 0) == 0)
                largestTemporary = std::max(largestTemporary, fs::file_size(dir / name));
    };

    EXPECT_EQ(run(), core::Er_RCVTIMEOUT);
    // The one record reached the temporary while the line was quiet, even though nothing committed
    // it.
    EXPECT_EQ(largestTemporary, 5U); // "one" CR LF
    // whileQuiet is the quiet-time hook on the context; it must be cleared once run() returns.
    EXPECT_FALSE(ctx.whileQuiet) << "the quiet work outlived the run";
    EXPECT_TRUE(listing().empty());
}

TEST_F(ReceiveTest, FailedReceiveLeavesAnExistingFileAsItWas)
{
    writeAll(dir / "DATA.TXT", "old contents\r\n");
    writeAll(dir / "DATA.FLD", "old definitions\r\n");
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one"))}, false);

    EXPECT_EQ(run(), core::Er_RCVTIMEOUT);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "old contents\r\n");
    EXPECT_EQ(readAll(dir / "DATA.FLD"), "old definitions\r\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

TEST_F(ReceiveTest, SuccessfulReceiveReplacesAnExistingFileFoundInAnotherCase)
{
    // The existing file's name is in lower case.
    writeAll(dir / "data.txt", "old contents\r\n");
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, bytesOf("new"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "data.txt"), "new\r\n");
    // The existing file is matched regardless of case and keeps its own name; the new definition
    // file takes the announced upper-case name.
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "data.txt"}));
}

TEST_F(ReceiveTest, AppendModeAddsTheRecordsOnSuccess)
{
    settings.append = true;
    writeAll(dir / "DATA.TXT", "old\r\n");
    script(header("DATA.TXT    ",
               "00002"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one")), dataBlock(2, bytesOf("two"))});

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "old\r\none\r\ntwo\r\n");
    const std::string fld = readAll(dir / "DATA.FLD");
    // 15 bytes are the old "old\r\n" plus two new 5-byte lines, so the size counts the whole
    // appended file.
    EXPECT_NE(fld.find("\r\nsize\t15\r\n"), std::string::npos) << fld;
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

TEST_F(ReceiveTest, AbortEndsWithEotAnd90)
{
    script(header("DATA.TXT    ",
               "00002"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one")), {}});
    // Three writes means the call, the header and record 1 have been ACKed; the next pump then
    // sets the abort code.
    view.onPump = [this](unsigned) {
        if (link.writes().size() == 3)
            abortCode = core::Er_ABORT;
    };

    EXPECT_EQ(run(), core::Er_ABORT);
    // After the abort the PC sends EOT and keeps no file.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, EOT}));
    EXPECT_TRUE(listing().empty());
}

// Abort is seen while bytes keep coming, not only once the line is quiet:
// the view is pumped at least every 256 bytes read.
TEST_F(ReceiveTest, AbortIsSeenWhileBytesStreamIn)
{
    // 4096 bytes without a DLE never form an enquiry, so the PC keeps reading while it waits.
    first = Bytes(4096, 'x'); // no DLE: the PC waits for the enquiry throughout
    view.onPump = [this](unsigned pumps) {
        // Pump 1 is the run's own; the abort is set at the first pump inside the wait.
        if (pumps == 2) // the first pump of the wait, after the run's own
            abortCode = core::Er_ABORT;
    };

    EXPECT_EQ(run(), core::Er_ABORT);
    EXPECT_GT(ctx.tally.bytesReceived, 0U);
    // The abort was seen within the first 256 bytes read, so the pumps come at least that often.
    EXPECT_LE(ctx.tally.bytesReceived, 256U);
}

TEST_F(ReceiveTest, NoTimeLimitForTheFirstContactWhenTimeoutIsZero)
{
    settings.timeoutSeconds = 0;
    // Starting the timer before run() makes it count as expired. With timeoutSeconds 0, the first
    // contact must still be waited for.
    timer.start(); // the run's timer counts as expired before the machine starts
    script(header("DATA.TXT    ",
               "00000"
               "01"
               "003"),
        {});
    // The enquiry is held back and fed only at the 50th pump, well after a timed wait on an
    // expired timer would have ended.
    const Bytes enquiry = first;
    first.clear();
    view.onPump = [this, enquiry](unsigned pumps) {
        if (pumps == 50)
            link.feed(enquiry);
    };

    EXPECT_EQ(run(), core::Er_NOERROR);
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK}));
    EXPECT_GE(view.pumps, 50U);
}

TEST_F(ReceiveTest, FieldDefinitionFailureGives71AndKeepsTheOldFile)
{
    writeAll(dir / "DATA.TXT", "old\r\n");
    // Installing the definition fails here, because a file cannot replace this directory.
    fs::create_directory(dir / "DATA.FLD"); // cannot be replaced by a file
    script(header("DATA.TXT    ",
               "00001"
               "01"
               "003"),
        {dataBlock(1, bytesOf("new"))});

    EXPECT_EQ(run(), core::Er_PATH);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "old\r\n");
    // DATA.TXT keeps its old content: the data file is not installed when its definition fails.
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.FLD", "DATA.TXT"}));
}

// A write fault of the gathered records shows before the last record is
// acknowledged: the terminal gets the EOT of a failed run in place of that
// ACK, so it never closes a run the PC did not keep.
TEST_F(ReceiveTest, WriteFaultOfGatheredRecordsIsRefusedAtTheLastRecord)
{
    writeAll(dir / "DATA.TXT", "old\r\n");
    script(header("DATA.TXT    ",
               "00003"
               "01"
               "003"),
        {dataBlock(1, bytesOf("one")), dataBlock(2, bytesOf("two")), dataBlock(3, bytesOf("six"))});
    int result = -1;
    {
        // A limit of 0 makes writes to a file fail. Records 1 and 2 are held in memory, so their
        // ACKs still go out.
        const FileSizeLimit limit(0);
        ASSERT_TRUE(limit.set());
        result = run();
    }

    // Er_PATH reports the write fault.
    EXPECT_EQ(result, core::Er_PATH);
    // Enquiry, header, records 1 and 2 acknowledged; record 3 answered with
    // EOT; the terminal's closing EOT acknowledged.
    EXPECT_EQ(replyCodes(), (Bytes{ACK, ACK, ACK, ACK, EOT, ACK}));
    EXPECT_EQ(readAll(dir / "DATA.TXT"), "old\r\n");
    // No temporary remains, and no DATA.FLD is created.
    EXPECT_EQ(listing(), (std::vector<std::string>{"DATA.TXT"}));
}

// -- free space ------------------------------------------------------------------

struct SpaceCase {
    const char *name;
    bool append;
    // What ctx.freeSpace reports for the directory.
    std::uint64_t freeBytes;
    std::uint8_t headerReply;
    int result;
};

class FreeSpaceTest : public ReceiveTest, public ::testing::WithParamInterface<SpaceCase> { };

TEST_P(FreeSpaceTest, AnnouncedRecordsMustFit)
{
    const SpaceCase &c = GetParam();
    settings.append = c.append;
    std::string asked;
    // ctx.freeSpace is asked with a directory; the lambda records which one and answers with the
    // case's figure.
    ctx.freeSpace = [&asked, &c](const std::string &directory) {
        asked = directory;
        return c.freeBytes;
    };
    // 1000 records of 100: 102000 bytes, twice that when appending.
    first = control(protocol::ENQ);
    // When the header is refused, the terminal closes with EOT. When it is accepted nothing
    // follows, so the run ends in Er_RCVTIMEOUT.
    replies = {header("DATA.TXT    ",
                   "01000"
                   "01"
                   "100"),
        c.headerReply == EOT ? control(EOT) : Bytes{}};

    EXPECT_EQ(run(), c.result);
    // Index 1 is the reply to the header, after the call's ACK.
    EXPECT_EQ(replyCodes().at(1), c.headerReply);
    // The free space must be asked for the receive directory.
    EXPECT_EQ(asked, settings.directory);
    EXPECT_TRUE(listing().empty());
}

// At the boundary, 102000 bytes are enough and 101999 are not; in append mode the need doubles to
// 204000.
INSTANTIATE_TEST_SUITE_P(Receive, FreeSpaceTest,
    ::testing::Values(SpaceCase{"OneByteShort", false, 101999, EOT, core::Er_DISKFULL},
        SpaceCase{"JustEnough", false, 102000, ACK, core::Er_RCVTIMEOUT},
        SpaceCase{"AppendNeedsTwice", true, 203999, EOT, core::Er_DISKFULL},
        SpaceCase{"AppendJustEnough", true, 204000, ACK, core::Er_RCVTIMEOUT}),
    [](const auto &row) { return std::string(row.param.name); });

// -- header variants ---------------------------------------------------------------

// Replies the line lost or damaged: the terminal asks again (ENQ) or sends
// the block again, and the PC's answer must let the transfer finish. Blocks
// and enquiries that are not such a repeat keep their old treatment.
struct LostReplyCase {
    const char *name;
    // The terminal's sends after the call's ACK, one for each PC write.
    std::vector<Bytes> replies; // after the ACK of the call, one per PC write
    int result;
    // Every reply code the PC writes, the call's ACK first.
    Bytes codes;
    std::string file;
};

class LostReplyTest : public ReceiveTest, public ::testing::WithParamInterface<LostReplyCase> { };

TEST_P(LostReplyTest, TerminalAsksAgain)
{
    const LostReplyCase &c = GetParam();
    first = control(protocol::ENQ, kOtherId);
    replies = c.replies;

    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(replyCodes(), c.codes);
    EXPECT_EQ(readAll(dir / "DATA.TXT"), c.file);
}

const Bytes kOneRecordHeader = header("DATA.TXT    ",
    "00001"
    "01"
    "003");
const Bytes kRecord = dataBlock(1, bytesOf("one"));

// Ten damaged copies of the record draw ten NAKs; the ENQ and the EOT then arrive together in one
// send.
std::vector<Bytes> tenRefusalsThenEnquiry()
{
    Bytes damaged = kRecord;
    damaged.back() ^= 0x01;
    std::vector<Bytes> r{kOneRecordHeader};
    r.insert(r.end(), 10, damaged);
    r.push_back(concat({control(protocol::ENQ), control(EOT)}));
    return r;
}

// A header sent again before any record is ACKed again. After the tenth refusal the ENQ gets no
// ACK, only the closing EOT does, and the run gives Er_RCVNAK.
INSTANTIATE_TEST_SUITE_P(Receive, LostReplyTest,
    ::testing::Values(
        // The ACK of the last record lost: the terminal's enquiry gets it again.
        LostReplyCase{"LastRecordAckLost", {kOneRecordHeader, kRecord, control(protocol::ENQ), control(EOT)}, 0,
            {ACK, ACK, ACK, ACK, ACK}, "one\r\n"},
        LostReplyCase{"EmptyFileHeaderAckLost",
            {header("DATA.TXT    ",
                 "00000"
                 "01"
                 "003"),
                control(protocol::ENQ), control(EOT)},
            0, {ACK, ACK, ACK, ACK}, ""},
        // The header's ACK lost: refused as "no block", the header comes again
        // and is acknowledged again; the record is written once.
        LostReplyCase{"HeaderAckLostThenEnquiry",
            {kOneRecordHeader, control(protocol::ENQ), kOneRecordHeader, kRecord, control(EOT)}, 0,
            {ACK, ACK, NAK, ACK, ACK, ACK}, "one\r\n"},
        LostReplyCase{"HeaderSentAgainAtOnce", {kOneRecordHeader, kOneRecordHeader, kRecord, control(EOT)}, 0,
            {ACK, ACK, ACK, ACK, ACK}, "one\r\n"},
        // Not a repeat: another header in the data phase stays unanswered,
        // and so does an enquiry for another terminal after the last record.
        LostReplyCase{"OtherHeaderInDataPhaseIgnored",
            {kOneRecordHeader,
                concat({header("OTHER.TXT   ",
                            "00001"
                            "01"
                            "003"),
                    kRecord}),
                control(EOT)},
            0, {ACK, ACK, ACK, ACK}, "one\r\n"},
        LostReplyCase{"EnquiryForAnotherTerminalAtTheEndIgnored",
            {kOneRecordHeader, kRecord, concat({control(protocol::ENQ, kOtherId), control(EOT)})}, 0,
            {ACK, ACK, ACK, ACK}, "one\r\n"},
        LostReplyCase{"EnquiryAfterTheTenthRefusalNotAcknowledged", tenRefusalsThenEnquiry(), core::Er_RCVNAK,
            {ACK, ACK, NAK, NAK, NAK, NAK, NAK, NAK, NAK, NAK, NAK, NAK, ACK}, ""}),
    [](const auto &row) { return std::string(row.param.name); });

struct HeaderCase {
    const char *name;
    // The 12-character name field, padded with blanks as the terminal sends it.
    const char *nameField;
    const char *numbers;
    std::uint8_t reply;
    int result;
};

class HeaderTest : public ReceiveTest, public ::testing::WithParamInterface<HeaderCase> { };

// The numbers string is passed raw, so lengths that are missing, extra or malformed reach the
// parser as sent.
TEST_P(HeaderTest, ReplyAndResult)
{
    const HeaderCase &c = GetParam();
    setTarget("(file)", "");
    first = control(protocol::ENQ);
    // After the reply the terminal closes; a refused header is not resent,
    // so the PC then times out.
    replies = {header(c.nameField, c.numbers), control(EOT)};

    EXPECT_EQ(run(), c.result);
    // Index 1 is the reply to the header.
    EXPECT_EQ(replyCodes().at(1), c.reply);
    // Only an accepted header may leave a file behind.
    if (c.reply != ACK) {
        EXPECT_TRUE(listing().empty());
    }
}

// Content errors in the header get EOT and result 70. A header whose length does not fit its
// counts, including a program header with fields, is NAKed; since it is not resent, the run ends
// in the time-out. Lengths may sum to 253 but not 254. Lengths 0 and 255 and field counts 0 and 17
// are refused.
INSTANTIATE_TEST_SUITE_P(Receive, HeaderTest,
    ::testing::Values(HeaderCase{"TrailingBlanks", "DATA.TXT    ",
                          "00000"
                          "01"
                          "005",
                          ACK, 0},
        HeaderCase{"LowerCaseName", "data.txt    ",
            "00000"
            "01"
            "005",
            ACK, 0},
        HeaderCase{"NoExtension", "DATA        ",
            "00000"
            "01"
            "005",
            ACK, 0},
        HeaderCase{"XAmongBlanks", "DATA.TXT  X ",
            "00000"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"LeadingHyphen", "-ATA.TXT    ",
            "00000"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"LeadingBlank", " DATA.TXT   ",
            "00000"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"NameOfNine", "DATABASE1.TX",
            "00000"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"ForbiddenCharacter", "DA*A.TXT    ",
            "00000"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"RecordCountNotDigits", "DATA.TXT    ",
            "00A00"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"RecordCountTooBig", "DATA.TXT    ",
            "32768"
            "01"
            "005",
            EOT, 70},
        HeaderCase{"NoFields", "DATA.TXT    ",
            "00000"
            "00"
            "005",
            EOT, 70},
        HeaderCase{"SeventeenFields", "DATA.TXT    ",
            "00000"
            "17"
            "005",
            EOT, 70},
        HeaderCase{"FieldLengthZero", "DATA.TXT    ",
            "00000"
            "02"
            "005"
            "000",
            EOT, 70},
        HeaderCase{"FieldLength255", "DATA.TXT    ",
            "00000"
            "01"
            "255",
            EOT, 70},
        HeaderCase{"FieldSumTooBig", "DATA.TXT    ",
            "00000"
            "02"
            "200"
            "054",
            EOT, 70},
        HeaderCase{"FieldSumFits", "DATA.TXT    ",
            "00000"
            "02"
            "200"
            "053",
            ACK, 0},
        HeaderCase{"FieldLengthMissing", "DATA.TXT    ",
            "00000"
            "02"
            "005",
            NAK, 51},
        HeaderCase{"ExtraFieldLength", "DATA.TXT    ",
            "00000"
            "01"
            "005"
            "005",
            NAK, 51},
        HeaderCase{"ProgramFileWithFields", "PROG.PD3    ",
            "00000"
            "01"
            "005",
            NAK, 51},
        HeaderCase{"Short", "DATA.TXT    ", "000", NAK, 51}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace zumo::test
