// PrikazRETgreske: heading, details, beeps, TextLog and the log.
#include "batch_report.h"
#include "message_catalogue.h"
#include "recording_sink.h"
#include "run_notes.h"
#include "zumow32d.h"

#include <zumo/result_codes.h>

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace dalvex::test {
namespace {

// Every result row passes this same file text, so each expected details text can spell it out
// literally, as "Datoteka: ART.DAT -> ART.DAT" or "Datoteka ART.DAT -> ART.DAT kopirana ...".
const QString kFile = QStringLiteral("ART.DAT -> ART.DAT");
// The directory is passed with its trailing slash, and the rows expect it shown exactly as given,
// as "Direktorij: data/in/" or on a line of its own after the copy notice.
const QString kDir = QStringLiteral("data/in/");

// One row: a result code shown in one language, with the heading, details and number of beeps the
// display must produce for it.
struct ResultCase {
    const char *name;
    int code;
    int language;
    const char *heading;
    const char *details; // lines joined by CR LF
    // The table expects two beeps for the missing engine (-1) and for unknown codes in language 0,
    // but one beep for the unknown code 73 in language 1 and for every known code.
    int beeps;
};

const ResultCase kResultCases[] = {
    {"success_sl", 0, 0, "Prenos uspesno koncan.", "Datoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"success_hr", 0, 1, "Prijenos uspjesno zavrsen.", "Datoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"no_file_sl", 1, 0, "Datoteka ne obstaja! (1)", "Datoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"receive_timeout_sl", 51, 0, "Komunikacijska napaka! (51)",
        "Casovna omejitev sprejema je pretekla!\r\nDatoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"receive_timeout_hr", 51, 1, "Komunikacijska greska! (51)",
        "Vremensko ogranicenje prijema je isteklo!\r\nDatoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"eot_hr", 55, 1, "Komunikacijska greska! (55)",
        "Primio sam EOT!\r\nDatoteka: ART.DAT -> ART.DAT\r\nDirektorij: data/in/", 1},
    {"com_open_no_details_sl", 75, 0, "Ne morem odpreti COM vrat! (75)", "", 1},
    {"general_hr", 99, 1, "Greska! (99)", "", 1},
    {"copied_sl", 95, 0, "OPOZORILO 95",
        "Uspesno zakljuceno kopiranje datoteke!\r\nDatoteka ART.DAT -> ART.DAT kopirana v direktorij\r\ndata/in/", 1},
    {"copied_hr", 95, 1, "OBAVIJEST 95",
        "Uspjesno kopiranje datoteke!\r\nDatoteka ART.DAT -> ART.DAT kopirana u direktorij\r\ndata/in/", 1},
    {"not_copied_sl", 96, 0, "OPOZORILO 96",
        "Napaka pri kopiranju datoteke!\r\nDatoteka ART.DAT -> ART.DAT ni kopirana v direktorij\r\ndata/in/", 1},
    {"not_copied_missing_sl", 97, 0, "OPOZORILO 97",
        "Napaka pri kopiranju datoteke!\r\nDatoteka ART.DAT -> ART.DAT ni kopirana v direktorij\r\ndata/in/\r\n"
        "DATOTEKA NE OBSTAJA",
        1},
    {"not_copied_missing_hr", 97, 1, "OBAVIJEST 97",
        "Greska pri kopiranju datoteke!\r\nDatoteka ART.DAT -> ART.DAT nije kopirana u direktorij\r\ndata/in/\r\n"
        "DATOTEKA NE POSTOJI",
        1},
    {"engine_missing_sl_two_beeps", -1, 0, "Napaka klicanja API funkcije.", "Ne najdem Zumow32d.dll.", 2},
    {"engine_missing_hr_two_beeps", -1, 1, "Greska zvanja API funkcije", "Nisam nasao Zumow32d.dll.", 2},
    {"unknown_73_sl_two_beeps", 73, 0, "Neznana napaka pri prenosu.", "Napaka st.: 73", 2},
    {"unknown_58_sl_two_beeps", 58, 0, "Neznana napaka pri prenosu.", "Napaka st.: 58", 2},
    {"unknown_73_hr_one_beep", 73, 1, "Nepoznata greska pri prijenosu", "Greska br.: 73", 1},
    {"unknown_negative_sl", -5, 0, "Neznana napaka pri prenosu.", "Napaka st.: -5", 2},
};

// Each instance gets a fresh fixture, so the sink's counters and the temporary program directory
// with its LOG.txt start empty for every row.
class ResultDisplay : public MessagesFixture, public ::testing::WithParamInterface<ResultCase> { };

TEST_P(ResultDisplay, HeadingDetailsBeepsTextLogAndLog)
{
    const ResultCase &tc = GetParam();
    // Texts are picked by language at call time, so it must be set before PrikazRETgreske.
    messages.language = tc.language;
    messages.PrikazRETgreske(tc.code, kFile, kDir);

    const QString heading = QString::fromUtf8(tc.heading);
    const QString details = QString::fromUtf8(tc.details);
    EXPECT_EQ(messages.heading, heading);
    EXPECT_EQ(messages.details, details);
    EXPECT_EQ(sink.beeps, tc.beeps);
    // The flag follows any nonzero code, -1 and -5 included, and stays clear only for 0.
    EXPECT_EQ(messages.errorFlag, tc.code != 0);
    // Results go to the TextLog and the log, never to a message box.
    EXPECT_TRUE(sink.boxes.empty());

    // One call appends exactly one piece of text to the TextLog, however many lines it spans.
    ASSERT_EQ(sink.textLog.size(), 1);
    QString screen = details;
    // The window text uses LF while details and the log keep CR LF: "Datoteka: ...\r\nDirektorij:
    // data/in/" becomes two LF lines.
    screen.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // With empty details, as for code 75, the expected text is "________\n\n" followed by the
    // heading and "\n", keeping an empty line.
    EXPECT_EQ(sink.textLog[0], QStringLiteral("________\n") + screen + u'\n' + heading + u'\n');

    // Headings and details hold regex metacharacters such as "(", ")" and ".", so both are
    // escaped; the single entry must be the whole log, ending in a blank line.
    expectLog({QStringLiteral(" - RET PRIKAZ\r\n") + QRegularExpression::escape(details) + QStringLiteral("\r\n") +
        QRegularExpression::escape(heading) + QStringLiteral("\r\n\r\n")});
}

INSTANTIATE_TEST_SUITE_P(Codes, ResultDisplay, ::testing::ValuesIn(kResultCases),
    [](const auto &row) { return std::string(row.param.name); });

using PrikazRETgreske = MessagesFixture;

// The fixture never sets a language, and the expected texts are the language-0 ones. The entry
// ends in "\n", so splitting the joined TextLog yields a trailing empty string after the four
// lines.
TEST_F(PrikazRETgreske, SuccessAddsFourLinesToTextLog)
{
    messages.PrikazRETgreske(0, QStringLiteral("ZAL.DAT -> ZAL.DAT"), QStringLiteral("send/"));
    EXPECT_EQ(sink.textLog.join(QString()).split(u'\n'),
        (QStringList{QStringLiteral("________"), QStringLiteral("Datoteka: ZAL.DAT -> ZAL.DAT"),
            QStringLiteral("Direktorij: send/"), QStringLiteral("Prenos uspesno koncan."), QString()}));
}

// Success never clears the flag, so a run of several transfers keeps any earlier failure visible.
TEST_F(PrikazRETgreske, SuccessLeavesAnEarlierErrorFlagSet)
{
    messages.errorFlag = true;
    messages.PrikazRETgreske(0, kFile, kDir);
    EXPECT_TRUE(messages.errorFlag);
}

// Language 5 is in no table: the heading from the code-72 call survives, yet the call still
// appends to the TextLog, giving two entries.
TEST_F(PrikazRETgreske, UnknownLanguageKeepsThePreviousTexts)
{
    messages.PrikazRETgreske(72, kFile, kDir);
    messages.language = 5;
    messages.PrikazRETgreske(0, kFile, kDir);
    EXPECT_EQ(messages.heading, QStringLiteral("Disk je poln! (72)"));
    EXPECT_EQ(sink.textLog.size(), 2);
}

// Code 72 has empty details, so its entry has an empty line between " - RET PRIKAZ" and the
// heading; the "\\(" escapes the parentheses by hand. The second entry allows any one line without
// CR as its text.
TEST_F(PrikazRETgreske, EntriesFollowEachOtherInTheLog)
{
    messages.PrikazRETgreske(72, kFile, kDir);
    messages.IzpisNAPAK(3);
    expectLog({QStringLiteral(" - RET PRIKAZ\r\n\r\nDisk je poln! \\(72\\)\r\n\r\n"),
        QStringLiteral(" - NASTAVITVENA NAPAKA 3\r\n[^\r]*\r\n\r\n")});
}

} // namespace
} // namespace dalvex::test

namespace dalvex::test {
namespace {

// The stderr line of a batch run, from the result table's own texts.
struct BatchLineCase {
    const char *name;
    int code;
    int language;
    const char *file;
    const char *line;
};

class BatchLine : public ::testing::TestWithParam<BatchLineCase> { };

// Builds the batch line from the result table's own heading and details. The line must stay
// single, with neither CR nor LF, so it can be written to stderr as one record.
TEST_P(BatchLine, TimeCodeNameFileAndMeaning)
{
    const BatchLineCase &c = GetParam();
    // The same table entry supplies the name, heading and details. heading.at throws for a
    // language outside its range, so rows use only 0 and 1.
    const ResultEntry &entry = findResultEntry(c.code);
    const QString file = QString::fromUtf8(c.file);
    const QString line = batchResultLine(QStringLiteral("2026.12.13 01:02:03"), c.code, file,
        QString::fromUtf8(entry.heading.at(c.language)),
        resultDetails(entry, c.language, c.code, file, QStringLiteral("/p/")));
    EXPECT_EQ(line, QString::fromUtf8(c.line));
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(line.contains(u'\r'));
}

const BatchLineCase kBatchLineCases[] = {
    {"success_sl", 0, 0, "ONE.DAT -> one.dat",
        "Dalvex: 2026.12.13 01:02:03 0 Er_NOERROR ONE.DAT -> one.dat: Prenos uspesno koncan."},
    {"port_hr", 75, 1, " -> ZAL.DAT",
        "Dalvex: 2026.12.13 01:02:03 75 Er_COMOPEN  -> ZAL.DAT: Ne mogu otvoriti COM sucelje! (75)"},
    {"receive_timeout_sl_with_its_reason", 51, 0, " -> X.TXT",
        "Dalvex: 2026.12.13 01:02:03 51 Er_RCVTIMEOUT  -> X.TXT: Komunikacijska napaka! (51) "
        "Casovna omejitev sprejema je pretekla!"},
    {"refused_ten_times_hr", 54, 1, "A.DAT -> a.dat",
        "Dalvex: 2026.12.13 01:02:03 54 Er_SNDNAK A.DAT -> a.dat: Komunikacijska greska! (54) "
        "NAK greska pri slanju se je ponovila 10x!"},
    {"engine_missing_has_no_name", -1, 0, " -> A.DAT",
        "Dalvex: 2026.12.13 01:02:03 -1 -  -> A.DAT: Napaka klicanja API funkcije. Ne najdem Zumow32d.dll."},
    {"copy_failed_sl", 96, 0, "A.DAT",
        "Dalvex: 2026.12.13 01:02:03 96 - A.DAT: OPOZORILO 96 Napaka pri kopiranju datoteke!"},
    {"unknown_code_hr", 73, 1, "A.DAT",
        "Dalvex: 2026.12.13 01:02:03 73 - A.DAT: Nepoznata greska pri prijenosu Greska br.: 73"},
};

INSTANTIATE_TEST_SUITE_P(Codes, BatchLine, ::testing::ValuesIn(kBatchLineCases),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test

namespace dalvex::test {
namespace {

// The notes below a result, from a report as the engine fills it.
struct NotesCase {
    const char *name;
    int code;
    int language;
    // A captureless lambda converts to this pointer; it sets only the report fields its row needs.
    void (*fill)(ZumoRunReport &);
    QStringList notes; // {} : none
};

class RunNotes : public ::testing::TestWithParam<NotesCase> { };

// The report is zeroed, filled by the row, then given port 3 for every row. No row uses
// Er_COMOPEN, so the port must never turn into a note here.
TEST_P(RunNotes, SayWhatTheRunMet)
{
    const NotesCase &c = GetParam();
    ZumoRunReport report{};
    c.fill(report);
    report.port_number = 3;
    EXPECT_EQ(runReportNotes(report, c.code, c.language), c.notes);
}

// Copies at most N bytes and writes no terminating zero, so it relies on the report having been
// zeroed first. A text as long as the field or longer fills it with no zero at the end.
template <std::size_t N>
void setText(char (&field)[N], const char *text)
{
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Refusal notes read "sent, received; timeouts" from refusals_sent, refusals_received and
// timeouts; byte counts and enquiries never appear. Several rows lead to no notes: success, code
// 1, code 60, and 90 with no refusals. A failure's reason is shown with "Vzrok:"/"Uzrok:", unless
// a refused terminal name replaces it.
const NotesCase kNotesCases[] = {
    {"success_has_none", 0, 0,
        [](ZumoRunReport &r) {
            r.bytes_sent = 9;
            // A refusal met during a successful run still gives no note.
            r.refusals_received = 1;
        },
        {}},
    {"option_fault_never_met_the_line", 1, 0, [](ZumoRunReport &) {}, {}},
    {"refused_ten_times_sl", 54, 0,
        [](ZumoRunReport &r) {
            r.direction = 1;
            r.bytes_sent = 400;
            r.bytes_received = 30;
            // The note shows "poslane 0, prejete 10": sent comes from refusals_sent, which stays 0
            // here.
            r.refusals_received = 10;
        },
        {"Zavrnitve (NAK): poslane 0, prejete 10; pretecenih cakanj: 0"}},
    {"silent_terminal_hr", 52, 1,
        [](ZumoRunReport &r) {
            r.direction = 1;
            r.bytes_sent = 60;
            r.timeouts = 12;
            // The 12 timeouts are shown; the 12 enquiries are not.
            r.enquiries = 12;
        },
        {"Odbijanja (NAK): poslano 0, primljeno 0; isteklih cekanja: 12"}},
    {"bad_blocks_received_sl", 53, 0,
        [](ZumoRunReport &r) {
            r.direction = 2;
            r.bytes_received = 900;
            r.refusals_sent = 10;
            r.timeouts = 1;
        },
        {"Zavrnitve (NAK): poslane 10, prejete 0; pretecenih cakanj: 1"}},
    {"refused_name_sl", 77, 0,
        [](ZumoRunReport &r) {
            r.direction = 2;
            r.bytes_received = 80;
            // The name note appears with code 77 and direction 2, with the bytes received left
            // out.
            setText(r.terminal_name, "EVIL.EXE");
        },
        {"Zavrnjeno ime datoteke s terminala: EVIL.EXE"}},
    // The operator's own abort and a refused call say nothing of the line.
    {"operator_abort_without_refusals", 90, 0,
        [](ZumoRunReport &r) {
            r.direction = 1;
            r.bytes_sent = 300;
            r.bytes_received = 20;
        },
        {}},
    {"transfer_running_refusal", 60, 1, [](ZumoRunReport &) {}, {}},
    {"operator_abort_after_refusals_hr", 90, 1,
        [](ZumoRunReport &r) {
            r.direction = 1;
            r.bytes_sent = 300;
            // Code 90 gives a note only because refusals_received is nonzero.
            r.refusals_received = 2;
        },
        {"Odbijanja (NAK): poslano 0, primljeno 2; isteklih cekanja: 0"}},
    // The engine's reason follows a failure, as given.
    {"option_reason_sl", 9, 0, [](ZumoRunReport &r) { setText(r.reason, "\"+p100\": the port number must be 1-99"); },
        {"Vzrok: \"+p100\": the port number must be 1-99"}},
    {"fld_reason_hr", 8, 1, [](ZumoRunReport &r) { setText(r.reason, "/p/A.FLD: the last line has no line end"); },
        {"Uzrok: /p/A.FLD: the last line has no line end"}},
    {"refused_name_shown_instead_of_reason", 77, 0,
        [](ZumoRunReport &r) {
            r.direction = 2;
            setText(r.terminal_name, "X.EXE");
            // The reason "refused" is dropped; only the name is shown.
            setText(r.reason, "refused");
        },
        {"Zavrnjeno ime datoteke s terminala: X.EXE"}},
    // Lines cut to the record length are told after a clean run too.
    {"cut_lines_after_success_sl", 0, 0,
        [](ZumoRunReport &r) {
            r.direction = 1;
            // Cut lines are reported even with code 0, where no other note appears.
            r.lines_cut = 3;
        },
        {"Vrstic, daljsih od dolzine zapisa in odrezanih nanjo: 3"}},
    {"cut_lines_before_refusals_hr", 54, 1,
        [](ZumoRunReport &r) {
            r.direction = 1;
            r.lines_cut = 1;
            // The cut-lines note comes before the refusal note.
            r.refusals_received = 10;
        },
        {"Redaka duljih od duljine zapisa i odrezanih na nju: 1",
            "Odbijanja (NAK): poslano 0, primljeno 10; isteklih cekanja: 0"}},
    {"refused_name_with_control_bytes_hr", 77, 1,
        [](ZumoRunReport &r) {
            r.direction = 2;
            // The control byte is shown as "?" while the rest of the name is kept.
            setText(r.terminal_name, "A\x1b[2JB.TXT");
        },
        {"Odbijeno ime datoteke s terminala: A?[2JB.TXT"}},
    {"refused_name_filling_its_field", 77, 0,
        [](ZumoRunReport &r) {
            r.direction = 2;
            // Twenty letters are written, and the note shows only the first sixteen,
            // "ABCDEFGHIJKLMNOP".
            setText(r.terminal_name, "ABCDEFGHIJKLMNOPQRST");
        },
        {"Zavrnjeno ime datoteke s terminala: ABCDEFGHIJKLMNOP"}},
};

INSTANTIATE_TEST_SUITE_P(
    Reports, RunNotes, ::testing::ValuesIn(kNotesCases), [](const auto &row) { return std::string(row.param.name); });

// Port failures: the port, the device and the reason, in the operator's
// language, never English.
struct PortNotesCase {
    const char *name;
    int error;
    unsigned port;
    const char *device;
    const char *slovenian;
    const char *croatian;
};

class PortNotes : public ::testing::TestWithParam<PortNotesCase> { };

// One report is read in both languages, with the port-open code passed straight to runReportNotes.
TEST_P(PortNotes, NameDeviceAndReasonInTheOperatorsLanguage)
{
    const PortNotesCase &c = GetParam();
    ZumoRunReport report{};
    setText(report.port_device, c.device);
    report.port_errno = c.error;
    // The unsigned table value is cast to the report's 32-bit signed field.
    report.port_number = static_cast<std::int32_t>(c.port);
    EXPECT_EQ(runReportNotes(report, zumo::Er_COMOPEN, 0), QStringList{QString::fromUtf8(c.slovenian)});
    EXPECT_EQ(runReportNotes(report, zumo::Er_COMOPEN, 1), QStringList{QString::fromUtf8(c.croatian)});
}

// ENOENT, EACCES and EBUSY each get a reason of their own, and EIO stands for any other error.
// Port 0 with error 0 and no device shows "-" for the device and a reason about numbering instead
// of an errno text.
INSTANTIATE_TEST_SUITE_P(Errors, PortNotes,
    ::testing::Values(PortNotesCase{"missing", ENOENT, 3, "/dev/serial/by-id/usb-none",
                          "Vrat 3 (/dev/serial/by-id/usb-none) ni mogoce odpreti: naprava ne obstaja",
                          "Sucelje 3 (/dev/serial/by-id/usb-none) nije moguce otvoriti: uredaj ne postoji"},
        PortNotesCase{"no_permission", EACCES, 3, "/dev/ttyS2",
            "Vrat 3 (/dev/ttyS2) ni mogoce odpreti: ni dovoljenja za branje in pisanje",
            "Sucelje 3 (/dev/ttyS2) nije moguce otvoriti: nema dozvole za citanje i pisanje"},
        PortNotesCase{"busy", EBUSY, 1, "/dev/ttyUSB0",
            "Vrat 1 (/dev/ttyUSB0) ni mogoce odpreti: napravo uporablja drug program",
            "Sucelje 1 (/dev/ttyUSB0) nije moguce otvoriti: uredaj koristi drugi program"},
        PortNotesCase{"other", EIO, 2, "/dev/ttyS1",
            "Vrat 2 (/dev/ttyS1) ni mogoce odpreti: naprava se ne odziva kot serijska vrata",
            "Sucelje 2 (/dev/ttyS1) nije moguce otvoriti: uredaj se ne odaziva kao serijsko sucelje"},
        PortNotesCase{"port_zero", 0, 0, "", "Vrat 0 (-) ni mogoce odpreti: vrata so stevilcena od 1 naprej",
            "Sucelje 0 (-) nije moguce otvoriti: sucelja su numerirana od 1"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace dalvex::test
