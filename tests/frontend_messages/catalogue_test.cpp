// Catalogue texts in both languages, with the values they quote, and the
// completeness of the catalogue and the result table.
#include "message_catalogue.h"
#include "recording_sink.h"

#include <set>

namespace dalvex::test {
namespace {

// One catalogue entry checked in one language: number is looked up, language indexes the entry's
// title and text, and text is what catalogueText gives with the values from quotedValues.
struct TextCase {
    const char *name;
    int number;
    int language;
    const char *title;
    const char *text; // lines joined by CR LF
    MessageIcon icon;
};

// The title number need not be the entry number: entry 7 is titled 17. Entry 29 quotes idEntered
// 0042 and idRead 0077, in the opposite order in language 1. Entries 13, 36, 43 and 44 quote
// errorDescription, whose "{idRead}" must appear literally.
const TextCase kTextCases[] = {
    {"options_empty_sl_title_17", 7, 0, "UPORABNISKA NAPAKA 17",
        "Napaka pri klicanju prenosa!\r\nVrstica 'PARAMETRI' je prazna.", MessageIcon::Critical},
    {"options_empty_hr", 7, 1, "KORISNICKA GRESKA 17", "Greska u radu programa!\r\nRed s parametrima je prazan.",
        MessageIcon::Critical},
    {"list_file_missing_sl", 8, 0, "UPORABNISKA NAPAKA 8",
        "Napaka pri klicanju prenosa!\r\nManjka datoteka(1) lists/DAN.VEN\r\n"
        "podana v ukazni vrstici za klicanje programa.",
        MessageIcon::Critical},
    {"list_file_missing_upload_hr", 12, 1, "KORISNICKA GRESKA 12",
        "Greska u radu programa!\r\nNedostaje datoteka lists/DAN.VEN\r\nnapisana u komandnom redku za poziv programa",
        MessageIcon::Critical},
    {"file_name_empty_hr_exclamation", 6, 1, "UPOZORENJE 6", "Polje za unos imena datoteke je prazno!",
        MessageIcon::Exclamation},
    {"send_program_not_started_sl", 23, 0, "UPORABNISKA NAPAKA - KLICANJE PROGRAMA 23",
        "Napaka pri klicanju programa 'pred.sh'\r\nNe najdem program 'pred.sh'\r\nPreverite ali v direktoriju  \r\n"
        "out/send/\r\nobstaja program vpisan v polju PC -> Norvi",
        MessageIcon::Critical},
    {"send_program_not_started_hr", 23, 1, "KORISNICKA GRESKA - POKRETANJE PROGRAMA 23",
        "Greska pri aktiviranju 'pred.sh'\r\nNe mogu inicializirati program 'pred.sh'\r\nProvjerite da li u "
        "direktoriju \r\n"
        "out/send/\r\npostoji program upisan u polju PC -> Norvi",
        MessageIcon::Critical},
    {"send_program_not_copied_hr", 24, 1, "KORISNICKA GRESKA - KOPIRANJE PROGRAMA 24",
        "Greska pri kopiranju pred.sh\r\nNe mogu kopirati program 'pred.sh'\r\nProvjerite da li u direktoriju \r\n"
        "prog/\r\npostoji program upisan u polju PC -> Norvi",
        MessageIcon::Critical},
    {"receive_program_not_started_sl", 25, 0, "UPORABNISKA NAPAKA - KLICANJE PROGRAMA 25",
        "Napaka pri klicanju programa 'po.sh'\r\nNe najdem program 'po.sh'\r\nPreverite ali v direktoriju  \r\n"
        "in/recv/\r\nobstaja program vpisan v polju Norvi -> PC",
        MessageIcon::Critical},
    {"receive_program_not_copied_hr", 26, 1, "KORISNICKA GRESKA - KOPIRANJE PROGRAMA 26",
        "Greska pri aktiviranju po.sh\r\nNe mogu inicializirati program po.sh\r\nProvjerite da li u direktoriju \r\n"
        "prog/\r\npostoji program upisan u polju Norvi -> PC",
        MessageIcon::Critical},
    {"identities_differ_sl", 29, 0, "UPORABNISKA NAPAKA - PREVERJANJE ID STEVILKE 29",
        "Napaka pri primerjanju ID stevilke\r\nNa racunalniku je vpisana ID stevilka 0042\r\n"
        "ID stevilka terminala je 0077\r\nVpisite pravilno ID stevilko ali zamenjajte terminal",
        MessageIcon::Critical},
    {"identities_differ_hr_read_first", 29, 1, "KORISNICKA GRESKA - PROVJERA ID BROJA 29",
        "Greska pri provjeri ID broja terminala\r\nID broj terminala je 0077\r\nNa racunalu ste upisali 0042\r\n"
        "Upisite tocan ID ili zamijenite terminal",
        MessageIcon::Critical},
    {"error_report_sl", 13, 0, "SISTEMSKA NAPAKA-PRENOS NA PC 13",
        "Napaka pri izvajanju programa\r\nNapaka st. 53\r\nFile {idRead} not found\r\nProsimo obvestite programerja",
        MessageIcon::Critical},
    {"error_report_hr", 36, 1, "SISTEMSKA GRESKA-MODUL KRUG 36",
        "Greska u radu programa!\r\nGreska br. 53\r\nFile {idRead} not found\r\nMolimo Vas obavijestite programera ",
        MessageIcon::Critical},
    {"id_file_error_final_break_sl", 30, 0, "SISTEMSKA NAPAKA - DELO Z ID DATOTEKO 30",
        "Napaka pri delu z datoteko!\r\nNeznana napaka \r\n", MessageIcon::Critical},
    {"archiving_on_hr_exclamation", 37, 1, "OBAVIJEST 37",
        "Uklopili ste arhiviranje\r\nSve prenesene datoteke ce biti arhivirane u\r\n"
        "poddirektorij \\ARHIV (u odnosu na direktorij u koji je\r\ninstaliran program). Povremeno provjerite "
        "kolicinu\r\n"
        "arhiviranih podataka i izbrisite najstarije jer\r\nce se u suprotnom tvrdi disk prepuniti s podacima.",
        MessageIcon::Exclamation},
    {"cycle_program_sl", 39, 0, "UPORABNISKA NAPAKA - KLICANJE PROGRAMA 39",
        "Napaka pri klicanju programa 'obdelaj'\r\nNe najdem programa 'obdelaj'\r\nPreverite ali v direktoriju  \r\n"
        "cycle/dir\r\nobstaja program vpisan v KRG datoteko",
        MessageIcon::Critical},
    {"wake_up_no_program_hr", 41, 1, "KORISNICKA GRESKA 41",
        "Greska u WakeUp funkciji!\r\nTerminal ne sadrzi program \r\nza WakeUp funkciju.\r\nProvjerite terminal!",
        MessageIcon::Critical},
    {"updater_not_started_sl", 44, 0, "NASTAVITVENA NAPAKA 44",
        "Napaka pri zagonu posodobitve!\r\nPrograma za posodobitev ni mogoce zagnati:\r\nFile {idRead} not found\r\n"
        "Preverite, ali je program 'Updater' namescen.",
        MessageIcon::Critical},
    {"updater_not_started_hr", 44, 1, "INSTALACIJSKA GRESKA 44",
        "Greska pri pokretanju nadogradnje!\r\nProgram za nadogradnju nije moguce pokrenuti:\r\nFile {idRead} not "
        "found\r\n"
        "Provjerite je li program 'Updater' instaliran.",
        MessageIcon::Critical},
    {"path_with_quote_hr", 43, 1, "KORISNICKA GRESKA 43",
        "Put sadrzi navodnik (\"):\r\nFile {idRead} not found\r\nTakav put nije dozvoljen.\r\nUpisite put bez "
        "navodnika!",
        MessageIcon::Critical},
};

// Each field gets a distinct value, so a text that quotes the wrong field shows it; errorNumber 53
// appears in entries 13 and 36 as "53".
MessageArgs quotedValues()
{
    MessageArgs c;
    c.programSend = QStringLiteral("pred.sh");
    c.programReceive = QStringLiteral("po.sh");
    c.workDirSend = QStringLiteral("out/send/");
    c.workDirReceive = QStringLiteral("in/recv/");
    c.programDir = QStringLiteral("prog/");
    c.listFile = QStringLiteral("lists/DAN.VEN");
    c.idEntered = QStringLiteral("0042");
    c.idRead = QStringLiteral("0077");
    c.cycleProgram = QStringLiteral("obdelaj");
    c.cycleDirectory = QStringLiteral("cycle/dir");
    c.extraOptions = QStringLiteral("+F30 +X");
    c.errorNumber = 53;
    // Braces in a value are shown as they are, never expanded.
    c.errorDescription = QStringLiteral("File {idRead} not found");
    return c;
}

class CatalogueText : public ::testing::TestWithParam<TextCase> { };

TEST_P(CatalogueText, TitleTextAndIconAsCatalogued)
{
    const TextCase &tc = GetParam();
    // ASSERT rather than EXPECT: the entry is dereferenced below, so a null must end the test.
    const CatalogueEntry *entry = findCatalogueEntry(tc.number);
    ASSERT_NE(entry, nullptr);
    // Titles and texts are UTF-8 byte strings indexed by language, compared after conversion to
    // QString.
    EXPECT_EQ(QString::fromUtf8(entry->title.at(tc.language)), QString::fromUtf8(tc.title));
    // The comparison is exact, so entry 30's trailing CR LF must be kept in the catalogue text.
    EXPECT_EQ(catalogueText(*entry, tc.language, quotedValues()), QString::fromUtf8(tc.text));
    // Every row here is Critical except entries 6 and 37, which are Exclamation; the test below
    // checks the full Exclamation set.
    EXPECT_EQ(entry->icon, tc.icon);
}

INSTANTIATE_TEST_SUITE_P(Entries, CatalogueText, ::testing::ValuesIn(kTextCases),
    [](const auto &row) { return std::string(row.param.name); });

// Numbers from 2 to 44 not in this set must have an entry; besides these, no number below 2 or
// above 44 has one.
const std::set<int> kUnassigned = {1, 5, 16, 17, 18, 22, 34, 35};
constexpr int kLastAssigned = 44;

TEST(Catalogue, EveryAssignedNumberHasBothLanguagesAndNoOtherHasText)
{
    // Starting at -1 and ending at 45 checks one value past each end of the numbered range, and 0
    // too.
    for (int n = -1; n <= 45; ++n) {
        SCOPED_TRACE(n);
        const CatalogueEntry *entry = findCatalogueEntry(n);
        // For example n = 5 is unassigned and must give null, n = 6 must give an entry, and n = 45
        // fails the range test.
        const bool assigned = n >= 2 && n <= kLastAssigned && !kUnassigned.contains(n);
        // ASSERT_EQ stops this number before its fields are read when the lookup disagrees;
        // SCOPED_TRACE names the number in the failure.
        ASSERT_EQ(entry != nullptr, assigned);
        if (!entry)
            continue;
        // The entry found must carry the number asked for, so a lookup that returns a neighbour
        // fails here.
        EXPECT_EQ(entry->number, n);
        for (int lang = 0; lang < kLanguageCount; ++lang) {
            // Checked before catalogueText is called with the entry, ending the test on a null
            // text.
            ASSERT_NE(entry->text.at(lang), nullptr);
            // Empty MessageArgs fit here: quotedValues would bring in a literal "{" through
            // errorDescription and make the brace check fail for entries that quote it.
            const QString text = catalogueText(*entry, lang, MessageArgs{});
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(u'{')) << text.toStdString(); // every value name is known
            // Only entry 40 leaves the title as it finds it, in both languages.
            EXPECT_EQ(entry->title.at(lang) == nullptr, n == 40);
        }
    }
    // Numbers 1 to 44 are 44 values, less the 8 gaps, so the catalogue holds 36 entries; a
    // duplicate or a stray number would change that count.
    EXPECT_EQ(messageCatalogue().size(), std::size_t(kLastAssigned - kUnassigned.size())); // 1.. less the gaps
}

TEST(Catalogue, OnlyTheMarkedEntriesAreLoggedOnlyOrExclamation)
{
    std::set<int> loggedOnly, exclamation;
    // The two sets are gathered over the whole catalogue and compared exactly, so marking one
    // entry too many fails as surely as missing one.
    for (const CatalogueEntry &e : messageCatalogue()) {
        if (e.loggedOnly)
            loggedOnly.insert(e.number);
        if (e.icon == MessageIcon::Exclamation)
            exclamation.insert(e.number);
    }
    EXPECT_EQ(loggedOnly, (std::set<int>{20, 38, 40, 42}));
    EXPECT_EQ(exclamation, (std::set<int>{6, 10, 37}));
}

TEST(ResultTable, EveryCodeHasBothLanguages)
{
    // Every result code needs a heading and a details text in each language, with no placeholder
    // left unreplaced.
    for (const ResultEntry &e : resultTable()) {
        SCOPED_TRACE(e.code);
        for (int lang = 0; lang < kLanguageCount; ++lang) {
            ASSERT_NE(e.heading.at(lang), nullptr);
            ASSERT_NE(e.details.at(lang), nullptr);
            EXPECT_FALSE(QString::fromUtf8(e.heading.at(lang)).isEmpty());
            // Any values serve for the last two arguments here: the check is only that no brace
            // remains in the details.
            EXPECT_FALSE(resultDetails(e, lang, e.code, QStringLiteral("f"), QStringLiteral("d")).contains(u'{'));
        }
    }
}

} // namespace
} // namespace dalvex::test
