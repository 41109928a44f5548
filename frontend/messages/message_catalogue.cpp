/*
 * Holds the program's numbered message texts and the transfer result texts, each with one string
 * per language index, and fills in their {name} placeholders. Both tables are searched by binary
 * search on their number or code, so each must stay in ascending order. A result code with no row
 * falls back to a generic entry instead of failing. catalogueText first splices the shared
 * error-report body into an entry and then expands placeholders from MessageArgs, while
 * resultDetails expands only {file}, {dir} and {code}. Expansion also turns each template line
 * break into CR LF.
 */
#include "message_catalogue.h"

#include "program_results.h"

#include <QStringView>

#include <algorithm>
#include <climits>
#include <optional>

namespace dalvex {
namespace {

// Alias for the icon that several catalogue entries name explicitly as their icon field.
constexpr MessageIcon kExclamation = MessageIcon::Exclamation;

// Shared body for the catalogue entries whose whole text is "{errorReport}" (4, 9, 13, 19, 27, 31
// and 36). catalogueText swaps it in before expansion, so its {errorNumber} becomes
// MessageArgs::errorNumber in decimal and {errorDescription} becomes the given description. Its
// line breaks turn into CR LF like those of any template. It is indexed by the same language
// number as the entries, and std::array::at throws std::out_of_range for any index outside 0 to
// kLanguageCount - 1.
const std::array<const char *, kLanguageCount> kErrorReport = {
    "Napaka pri izvajanju programa\n"
    "Napaka st. {errorNumber}\n"
    "{errorDescription}\n"
    "Prosimo obvestite programerja",
    "Greska u radu programa!\n"
    "Greska br. {errorNumber}\n"
    "{errorDescription}\n"
    "Molimo Vas obavijestite programera ",
};

// Numbers 1, 5, 16, 17, 18, 22, 34 and 35 are not assigned; 44 is the
// update entry's updater that cannot be started.
const CatalogueEntry kCatalogue[] = {
    {2, {"NASTAVITVENA NAPAKA 2", "INSTALACIJSKA GRESKA 2"},
        {"INI datoteka vsebuje napacen podatek.\n"
         "Za pravilno delovanje\n"
         "ponovite instalacijo programa",
            "INI datoteka sadrzi nepravilan podatak\n"
            "Za pravilan rad programa\n"
            "ponovite instlaciju!"}},
    {3, {"NASTAVITVENA NAPAKA 3", "INSTALACIJSKA GRESKA 3"},
        {"Za pravilno delovanje programa manjka datoteka Zumow32d.dll",
            "Za pravilan rad programa nedostaje datoteka Zumow32d.dll"}},
    {4, {"SISTEMSKA NAPAKA-ZAGON PROGRAMA 4", "SISTEMSKA GRESKA-POKRETANJE PROGRAMA 4"},
        {"{errorReport}", "{errorReport}"}},
    {6, {"OPOZORILO 6", "UPOZORENJE 6"},
        {"Polje za vnos naziva datoteke je prazno!", "Polje za unos imena datoteke je prazno!"}, kExclamation},
    {7, {"UPORABNISKA NAPAKA 17", "KORISNICKA GRESKA 17"},
        {"Napaka pri klicanju prenosa!\n"
         "Vrstica 'PARAMETRI' je prazna.",
            "Greska u radu programa!\n"
            "Red s parametrima je prazan."}},
    {8, {"UPORABNISKA NAPAKA 8", "KORISNICKA GRESKA 8"},
        {"Napaka pri klicanju prenosa!\n"
         "Manjka datoteka(1) {listFile}\n"
         "podana v ukazni vrstici za klicanje programa.",
            "Greska u radu programa!\n"
            "Nedostaje datoteka {listFile}\n"
            "napisana u komandnom redku za poziv programa"}},
    {9, {"SISTEMSKA NAPAKA-PRENOS NA TERMINAL 9", "SISTEMSKA GRESKA-PRIJENOS NA TERMINAL 9"},
        {"{errorReport}", "{errorReport}"}},
    {10, {"OPOZORILO 10", "UPOZORENJE 10"},
        {"Polje za vnos naziva datoteke je prazno!", "Polje za unos imena datoteke je prazno!"}, kExclamation},
    {11, {"UPORABNISKA NAPAKA 11", "KORISNICKA GRESKA 11"},
        {"Napaka pri klicanju prenosa!\n"
         "Vrstica 'PARAMETRI' je prazna.",
            "Greska u radu programa!\n"
            "Red s parametrima je prazan."}},
    {12, {"UPORABNISKA NAPAKA 12", "KORISNICKA GRESKA 12"},
        {"Napaka pri klicanju prenosa!\n"
         "Manjka datoteka(2) {listFile}\n"
         "podana v ukazni vrstici za klicanje programa.",
            "Greska u radu programa!\n"
            "Nedostaje datoteka {listFile}\n"
            "napisana u komandnom redku za poziv programa"}},
    {13, {"SISTEMSKA NAPAKA-PRENOS NA PC 13", "SISTEMSKA GRESKA-PRIJENOS NA PC 13"},
        {"{errorReport}", "{errorReport}"}},
    {14, {"UPORABNISKA NAPAKA 14", "KORISNICKA GRESKA 14"},
        {"Napaka pri zagonu programa!\n"
         "Ukazna vrstica vsebuje vec kot dva podatka!\n"
         "Preverite ukazno vrstico!",
            "Greska pri pokretanju programa!\n"
            "Komandni redak sadrzi vise od dva parametra\n"
            "Provjerite komandni redak!"}},
    {15, {"UPORABNISKA NAPAKA 15", "KORISNICKA GRESKA 15"},
        {"Napaka pri zagonu programa!\n"
         "Prvi parameter ukazne vrstice\n"
         "je lahko samo datoteka tipa 'NOT', 'VEN', 'KRG' ali 'WKP' \n"
         "Preverite ukazno vrstico!",
            "Greska pri pokretanju programa!\n"
            "Prvi parametar komandnog retka moze\n"
            "sadrzavati samo datoteka tipa 'NOT', 'VEN', 'KRG' ili 'WKP' \n"
            "Provjerite parametre komandnog retka!"}},
    {19, {"SISTEMSKA NAPAKA-KREIRANJE DIREKTORIJA 19", "SISTEMSKA GRESKA-KREIRANJE DIREKTORIJA 19"},
        {"{errorReport}", "{errorReport}"}},
    {20, {"UPORABNISKA NAPAKA-VNOS PODATKOV 20", "KORISNICKA GRESKA-UNOS PODATAKA 20"},
        {"Napaka pri vnosu podatkov\n"
         "Polje za vnos ID stevilke je prazno!",
            "Greska pri unosu podataka!\n"
            "Polje za unos ID broja terminala je prazno!"},
        MessageIcon::Critical, true},
    {21, {"UPORABNISKA NAPAKA-VNOS PODATKOV 21", "KORISNICKA GRESKA-UNOS PODATAKA 21"},
        {"Napaka pri vnosu podatkov\n"
         "Polje za vnos ID stevilke vsebuje nedovoljen znak!",
            "Greska pri unosu podataka!\n"
            "Polje za unos ID broja terminala sadrzi nedozvoljeni znak!"}},
    {23, {"UPORABNISKA NAPAKA - KLICANJE PROGRAMA 23", "KORISNICKA GRESKA - POKRETANJE PROGRAMA 23"},
        {"Napaka pri klicanju programa '{programSend}'\n"
         "Ne najdem program '{programSend}'\n"
         "Preverite ali v direktoriju  \n"
         "{workDirSend}\n"
         "obstaja program vpisan v polju PC -> Norvi",
            "Greska pri aktiviranju '{programSend}'\n"
            "Ne mogu inicializirati program '{programSend}'\n"
            "Provjerite da li u direktoriju \n"
            "{workDirSend}\n"
            "postoji program upisan u polju PC -> Norvi"}},
    {24, {"UPORABNISKA NAPAKA - KOPIRANJE PROGRAMA 24", "KORISNICKA GRESKA - KOPIRANJE PROGRAMA 24"},
        {"Napaka pri kopiranju programa '{programSend}'\n"
         "Ne najdem program '{programSend}'\n"
         "Preverite ali v direktoriju  \n"
         "{programDir}\n"
         "obstaja program vpisan v polju PC -> Norvi",
            "Greska pri kopiranju {programSend}\n"
            "Ne mogu kopirati program '{programSend}'\n"
            "Provjerite da li u direktoriju \n"
            "{programDir}\n"
            "postoji program upisan u polju PC -> Norvi"}},
    {25, {"UPORABNISKA NAPAKA - KLICANJE PROGRAMA 25", "KORISNICKA GRESKA - POKRETANJE PROGRAMA 25"},
        {"Napaka pri klicanju programa '{programReceive}'\n"
         "Ne najdem program '{programReceive}'\n"
         "Preverite ali v direktoriju  \n"
         "{workDirReceive}\n"
         "obstaja program vpisan v polju Norvi -> PC",
            "Greska pri aktiviranju '{programReceive}'\n"
            "Ne mogu inicializirati program '{programReceive}'\n"
            "Provjerite da li u direktoriju \n"
            "{workDirReceive}\n"
            "postoji program upisan u polju Norvi -> PC"}},
    {26, {"UPORABNISKA NAPAKA - KOPIRANJE PROGRAMA 26", "KORISNICKA GRESKA - KOPIRANJE PROGRAMA 26"},
        {"Napaka pri kopiranju programa '{programReceive}'\n"
         "Ne najdem program '{programReceive}'\n"
         "Preverite ali v direktoriju  \n"
         "{programDir}\n"
         "obstaja program vpisan v polju Norvi -> PC",
            "Greska pri aktiviranju {programReceive}\n"
            "Ne mogu inicializirati program {programReceive}\n"
            "Provjerite da li u direktoriju \n"
            "{programDir}\n"
            "postoji program upisan u polju Norvi -> PC"}},
    {27, {"SISTEMSKA NAPAKA-SPREJEM S TERMINALA 27", "SISTEMSKA GRESKA-PRIJENOS NA RACUNALO 27"},
        {"{errorReport}", "{errorReport}"}},
    {28, {"SISTEMSKA NAPAKA - PRENOS ID1 DATOTEKE 28", "SISTEMSKA GRESKA - PRIJENOS ID1 DATOTEKE 28"},
        {"Napaka pri prenosu podatkov\n"
         "S terminala nisem prejel datoteke ID1.DAT\n"
         "Preverite terminal ali izklopite opcijo  \n"
         "preverjanja ID stevilke terminala",
            "Greska pri prijenosu podataka\n"
            "S terminala nisam dobio datoteku ID.HAS\n"
            "Provjerite terminal ili iskljucite opciju\n"
            "provjeravanja ID broja terminala"}},
    {29, {"UPORABNISKA NAPAKA - PREVERJANJE ID STEVILKE 29", "KORISNICKA GRESKA - PROVJERA ID BROJA 29"},
        {"Napaka pri primerjanju ID stevilke\n"
         "Na racunalniku je vpisana ID stevilka {idEntered}\n"
         "ID stevilka terminala je {idRead}\n"
         "Vpisite pravilno ID stevilko ali zamenjajte terminal",
            "Greska pri provjeri ID broja terminala\n"
            "ID broj terminala je {idRead}\n"
            "Na racunalu ste upisali {idEntered}\n"
            "Upisite tocan ID ili zamijenite terminal"}},
    {30, {"SISTEMSKA NAPAKA - DELO Z ID DATOTEKO 30", "SISTEMSKA GRESKA - PRISTUP ID DATOTECI 30"},
        {"Napaka pri delu z datoteko!\n"
         "Neznana napaka \n",
            "Greska pri radu s datotekom!\n"
            "Nepoznata greska\n"}},
    {31, {"SISTEMSKA NAPAKA-ID DATOTEKA 31", "SISTEMSKA GRESKA-ID DATOTEKA 31"}, {"{errorReport}", "{errorReport}"}},
    {32, {"UPORABNISKA NAPAKA 32", "KORISNICKA GRESKA 32"},
        {"Napaka pri zagonu programa!\n"
         "Ukazna vrstica vsebuje samo en parameter!\n"
         "Za zagon programa sta potrebna oba parametra\n"
         "Preverite ukazno vrstico!",
            "Greska pri pokretanju programa!\n"
            "Komandni redak sadrzi samo jedan parametar\n"
            "Za pravilan rad programa je potrebno upisati oba parametra\n"
            "Provjerite komandni redak!"}},
    {33, {"UPORABNISKA NAPAKA 33", "KORISNICKA GRESKA 33"},
        {"Napaka v KRG datoteki!\n"
         "Ukazna vrstica vsebuje napacen parameter!\n"
         "Dovoljena parametra sta R ali W\n"
         "Preverite ukazno vrstico!",
            "Greska u KRG datoteci!\n"
            "Komandni redak sadrzi nepravilan parametar\n"
            "Za pravilan rad programa je potrebno upisati R ili W\n"
            "Provjerite komandni redak!"}},
    {36, {"SISTEMSKA NAPAKA-MODUL KROZI 36", "SISTEMSKA GRESKA-MODUL KRUG 36"}, {"{errorReport}", "{errorReport}"}},
    {37, {"OPOZORILO 37", "OBAVIJEST 37"},
        {"Vklopili ste arhiviranje\n"
         "Vse prenesene datoteke bodo arhivirane v\n"
         "podmapo \\ARHIV (glede na mapo v katero je\n"
         "instaliran program). Obcasno preverite kolicino\n"
         "arhiviranih podatkov in izbrisite najstarejse, ker\n"
         "v nasprotnem lahko pride do zapolnitve trdeg diska.",
            "Uklopili ste arhiviranje\n"
            "Sve prenesene datoteke ce biti arhivirane u\n"
            "poddirektorij \\ARHIV (u odnosu na direktorij u koji je\n"
            "instaliran program). Povremeno provjerite kolicinu\n"
            "arhiviranih podataka i izbrisite najstarije jer\n"
            "ce se u suprotnom tvrdi disk prepuniti s podacima."},
        kExclamation},
    {38, {"OPOZORILO 38", "OBAVIJEST 38"}, {"Izklop arhiviranja\n", "Arhiviranje isklopljeno\n"}, MessageIcon::Critical,
        true},
    {39, {"UPORABNISKA NAPAKA - KLICANJE PROGRAMA 39", "KORISNICKA GRESKA - POKRETANJE PROGRAMA 39"},
        {"Napaka pri klicanju programa '{cycleProgram}'\n"
         "Ne najdem programa '{cycleProgram}'\n"
         "Preverite ali v direktoriju  \n"
         "{cycleDirectory}\n"
         "obstaja program vpisan v KRG datoteko",
            "Greska pri aktiviranju '{cycleProgram}'\n"
            "Ne mogu inicializirati program '{cycleProgram}'\n"
            "Provjerite da li u direktoriju \n"
            "{cycleDirectory}\n"
            "postoji program upisan u KRG datoteci"}},
    {40, {nullptr, nullptr}, {"Parametri={extraOptions}", "Parametri={extraOptions}"}, MessageIcon::Critical, true},
    {41, {"UPORABNISKA NAPAKA 41", "KORISNICKA GRESKA 41"},
        {"Napaka v WakeUp funkciji!\n"
         "Terminal ne vsebuje programa\n"
         "za WakeUp funkcijo.\n"
         "Preverite terminal!",
            "Greska u WakeUp funkciji!\n"
            "Terminal ne sadrzi program \n"
            "za WakeUp funkciju.\n"
            "Provjerite terminal!"}},
    {42, {"UPORABNISKA NAPAKA 42", "KORISNICKA GRESKA 42"},
        {"Napaka v WakeUp funkciji!\n"
         "COM vrata so sprejela\n"
         "neznani podatek\n"
         "Preverite COM vrata ali terminal!",
            "Greska u WakeUp funkciji!\n"
            "COM sucelje je primilo \n"
            "nepravilan podatak.\n"
            "Provjerite COM sucelje ili terminal!"},
        MessageIcon::Critical, true},
    // A path with a double quote cannot be put into an option string.
    {43, {"UPORABNISKA NAPAKA 43", "KORISNICKA GRESKA 43"},
        {"Pot vsebuje narekovaj (\"):\n"
         "{errorDescription}\n"
         "Taka pot ni dovoljena.\n"
         "Vpisite pot brez narekovaja!",
            "Put sadrzi navodnik (\"):\n"
            "{errorDescription}\n"
            "Takav put nije dozvoljen.\n"
            "Upisite put bez navodnika!"}},
    {44, {"NASTAVITVENA NAPAKA 44", "INSTALACIJSKA GRESKA 44"},
        {"Napaka pri zagonu posodobitve!\n"
         "Programa za posodobitev ni mogoce zagnati:\n"
         "{errorDescription}\n"
         "Preverite, ali je program 'Updater' namescen.",
            "Greska pri pokretanju nadogradnje!\n"
            "Program za nadogradnju nije moguce pokrenuti:\n"
            "{errorDescription}\n"
            "Provjerite je li program 'Updater' instaliran."}},
};

// The file and directory pair shared by many result rows. String-literal concatenation lets a
// reason line and "\n" come before it in one literal. batchResultLine recognises the opening
// "Datoteka: " to tell this file line apart from a reason line. The #undef after the table keeps
// the macro local to it.
#define DALVEX_FILE_AND_DIR "Datoteka: {file}\nDirektorij: {dir}"

// Result texts found by findResultEntry with std::lower_bound on code. The rows must therefore
// stay in ascending order of the numeric values of the zumo:: and kResult constants; a row out of
// order can be missed even though it is present. A details template of "" expands to an empty
// string. Details that carry a reason put it on the first line and the file line after it, which
// is the shape batchResultLine reads.
const ResultEntry kResults[] = {
    {kResultEngineMissing, {"Napaka klicanja API funkcije.", "Greska zvanja API funkcije"},
        {"Ne najdem Zumow32d.dll.", "Nisam nasao Zumow32d.dll."}, {true, true}},
    {zumo::Er_NOERROR, {"Prenos uspesno koncan.", "Prijenos uspjesno zavrsen."},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_NOFILE, {"Datoteka ne obstaja! (1)", "Datoteka ne postoji! (1)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_FILENAME, {"Naziv datoteke ima nepravilno obliko! (2)", "Ime datoteke ima nedozvoljen oblik! (2)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_RECORDS, {"Stevilo zapisov je vecje kot 32767! (3)", "Broj zapisa je veci od 32767! (3)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_FIELDLEN, {"Dolzina polja je zunaj obsega (1 - 254)! (4)", "Duzina polja je van opsega (1 - 254)! (4)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_FIELDCNT, {"Stevilo polj je zunaj obsega (1 - 16)! (5)", "Broj polja je van opsega (1 - 16)! (5)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_RECLEN,
        {"Dolzina zapisa je vecja od dovoljene (255)! (6)", "Duzina rekorda je veca od dozvoljene (255)! (6)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_PARAM, {"Napacen parameter! (7)", "Nepravilan parametar! (7)"}, {"", ""}},
    {zumo::Er_NOFIELDDEF, {"Ne najdem dolzine polja! (8)", "Ne mogu naci duzinu polja! (8)"}, {"", ""}},
    {zumo::Er_OPTION,
        {"Napacna opcija ali ev. tezava s COM vrati! (9)", "Nepravilna opcija ili ev. problem s COM vratima! (9)"},
        {"", ""}},
    {zumo::Er_RCVTIMEOUT, {"Komunikacijska napaka! (51)", "Komunikacijska greska! (51)"},
        {"Casovna omejitev sprejema je pretekla!\n" DALVEX_FILE_AND_DIR,
            "Vremensko ogranicenje prijema je isteklo!\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_SNDTIMEOUT, {"Komunikacijska napaka! (52)", "Komunikacijska greska! (52)"},
        {"Casovna omejitev posiljanja je pretekla!\n" DALVEX_FILE_AND_DIR,
            "Vremensko ogranicenje slanja je isteklo!\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_RCVNAK, {"Komunikacijska napaka! (53)", "Komunikacijska greska! (53)"},
        {"NAK napaka sprejema se je ponovila 10x!\n" DALVEX_FILE_AND_DIR,
            "NAK greska pri prijemu se je ponovila 10x!\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_SNDNAK, {"Komunikacijska napaka! (54)", "Komunikacijska greska! (54)"},
        {"NAK napaka posiljanja se je ponovila 10x!\n" DALVEX_FILE_AND_DIR,
            "NAK greska pri slanju se je ponovila 10x!\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_EOT, {"Komunikacijska napaka! (55)", "Komunikacijska greska! (55)"},
        {"Sprejel sem EOT!\n" DALVEX_FILE_AND_DIR, "Primio sam EOT!\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_PORTLOST, {"Komunikacijska napaka! (56)", "Komunikacijska greska! (56)"},
        {"Serijska naprava je izginila! Preverite kabel ali USB adapter.\n" DALVEX_FILE_AND_DIR,
            "Serijski uredaj je nestao! Provjerite kabel ili USB adapter.\n" DALVEX_FILE_AND_DIR}},
    {zumo::Er_SENDING, {"Posiljanje poteka! (60)", "Slanje je u tijeku (60)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_RECEIVING, {"Sprejemanje poteka! (61)", "Prijem je u tijeku (61)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_RCVHEADER, {"Napaka v strukturi sprejete datoteke! (70)", "Greska u strukturi primljene datoteke! (70)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_PATH, {"Ne najdem podane poti! (71)", "Ne mogu naci zeljeni direktorij! (71)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {zumo::Er_DISKFULL, {"Disk je poln! (72)", "Disk je pun! (72)"}, {"", ""}},
    {zumo::Er_TIMER, {"Stevec je zaseden s drugo aplikacijo! (74)", "Brojac je zauzet s drugom aplikacijom! (74)"},
        {"", ""}},
    {zumo::Er_COMOPEN, {"Ne morem odpreti COM vrat! (75)", "Ne mogu otvoriti COM sucelje! (75)"}, {"", ""}},
    {zumo::Er_RECFORMAT, {"Nepravilna oblika zapisa! (76)", "Nepravilan format rekorda! (76)"}, {"", ""}},
    {zumo::Er_WRONGFILE, {"Sprejeta napacna datoteka! (77)", "Prenesena je pogresna datoteka! (77)"}, {"", ""}},
    {zumo::Er_IRINIT, {"Ne morem nastaviti IR enoto! (80)", "Ne mogu inicijalizirati IR jedinicu! (80)"}, {"", ""}},
    {zumo::Er_IRDLL, {"Ne najdem ustrezne dll datoteke! (81)", "Ne mogu naci potrebnu dll datoteku! (81)"}, {"", ""}},
    {zumo::Er_IRSPEED,
        {"IR enota ne podpira nastavljene hitrosti prenosa! (82)",
            "IR jedinica ne podrzava izabranu brzinu prijenosa! (82)"},
        {"", ""}},
    {zumo::Er_ABORT, {"Uporabnik je prekinil prenos! (90)", "Korisnik je prekinuo prijenos! (90)"},
        {DALVEX_FILE_AND_DIR, DALVEX_FILE_AND_DIR}},
    {kResultCopied, {"OPOZORILO 95", "OBAVIJEST 95"},
        {"Uspesno zakljuceno kopiranje datoteke!\nDatoteka {file} kopirana v direktorij\n{dir}",
            "Uspjesno kopiranje datoteke!\nDatoteka {file} kopirana u direktorij\n{dir}"}},
    {kResultNotCopied, {"OPOZORILO 96", "OBAVIJEST 96"},
        {"Napaka pri kopiranju datoteke!\nDatoteka {file} ni kopirana v direktorij\n{dir}",
            "Greska pri kopiranju datoteke!\nDatoteka {file} nije kopirana u direktorij\n{dir}"}},
    {kResultCopySourceMissing, {"OPOZORILO 97", "OBAVIJEST 97"},
        {"Napaka pri kopiranju datoteke!\nDatoteka {file} ni kopirana v direktorij\n{dir}\nDATOTEKA NE OBSTAJA",
            "Greska pri kopiranju datoteke!\nDatoteka {file} nije kopirana u direktorij\n{dir}\nDATOTEKA NE POSTOJI"}},
    {zumo::Er_GENERAL, {"Splosna napaka! (99)", "Greska! (99)"}, {"", ""}},
};

#undef DALVEX_FILE_AND_DIR

// Any code not in the table; its code field is never read.
const ResultEntry kUnknownResult = {INT_MIN, {"Neznana napaka pri prenosu.", "Nepoznata greska pri prijenosu"},
    {"Napaka st.: {code}", "Greska br.: {code}"}, {true, false}};

// Puts the values into a template in one pass, turning "\n" into CR LF.
// A name the lookup does not know is left as written.
template <typename Lookup>
QString expand(QStringView tpl, const Lookup &lookup)
{
    QString out;
    // Reserving the template's length covers plain text; the string only regrows when CR LF pairs
    // or longer values push it past that size.
    out.reserve(tpl.size());
    qsizetype i = 0;
    // A single left-to-right pass. For "Datoteka: {file}\nDirektorij: {dir}" with file "ZAL.DAT"
    // and dir "/p", the result is "Datoteka: ZAL.DAT\r\nDirektorij: /p". Inserted values are
    // appended as they are and never rescanned, so braces or a bare LF inside a value come out
    // unchanged.
    while (i < tpl.size()) {
        const QChar c = tpl[i];
        // Only the template's own LFs are converted here; LFs inside substituted values are not,
        // because values bypass this loop.
        if (c == u'\n') {
            out += QLatin1String("\r\n");
            ++i;
            continue;
        }
        if (c == u'{') {
            // The name runs to the first "}" after the brace. So "{a{b}" tries the name "a{b";
            // when that is unknown, the "{" is copied, scanning resumes at "a", and "{b}" is still
            // tried as a placeholder.
            const qsizetype close = tpl.indexOf(u'}', i + 1);
            // indexOf gives -1 when no closing brace follows, so an unclosed "{" is copied
            // literally along with the rest of the text. "{}" reaches the lookup with an empty
            // name, which neither lookup in this file knows.
            if (close > i) {
                // mid(i + 1, close - i - 1) is the text strictly between the braces: for "{dir}"
                // at i = 10, close is 14 and the name is the 3 characters starting at 11.
                if (const std::optional<QString> value = lookup(tpl.mid(i + 1, close - i - 1))) {
                    out += *value;
                    // Jumping past the closing brace resumes the scan after the placeholder, which
                    // is what keeps the inserted value from being examined.
                    i = close + 1;
                    continue;
                }
            }
        }
        // Reached for ordinary characters and for a "{" that opens no known placeholder; such a
        // brace is copied on its own.
        out += c;
        ++i;
    }
    return out;
}

// Maps a placeholder name to the MessageArgs field that catalogueText uses. String fields are
// returned as they are, and errorNumber is written in decimal (7 becomes "7"). Any other name,
// including the result-only "file", "dir" and "code", gives nullopt, so that placeholder stays in
// the text verbatim. Matching is exact and case-sensitive.
std::optional<QString> contextValue(QStringView name, const MessageArgs &c)
{
    if (name == u"programSend")
        return c.programSend;
    if (name == u"programReceive")
        return c.programReceive;
    if (name == u"workDirSend")
        return c.workDirSend;
    if (name == u"workDirReceive")
        return c.workDirReceive;
    if (name == u"programDir")
        return c.programDir;
    if (name == u"listFile")
        return c.listFile;
    if (name == u"idEntered")
        return c.idEntered;
    if (name == u"idRead")
        return c.idRead;
    if (name == u"cycleProgram")
        return c.cycleProgram;
    if (name == u"cycleDirectory")
        return c.cycleDirectory;
    if (name == u"extraOptions")
        return c.extraOptions;
    if (name == u"errorNumber")
        return QString::number(c.errorNumber);
    if (name == u"errorDescription")
        return c.errorDescription;
    return std::nullopt;
}

} // namespace

// Span over the static table, valid for the whole run, for callers that walk every message in the
// table's ascending number order.
std::span<const CatalogueEntry> messageCatalogue() { return kCatalogue; }

// Binary search by message number. An unassigned number such as 5 lands on the next entry (6),
// fails the equality test and gives nullptr; a number above the last entry reaches end() and also
// gives nullptr.
const CatalogueEntry *findCatalogueEntry(int number)
{
    const auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), number,
        [](const CatalogueEntry &e, int n) { return e.number < n; });
    return it != std::end(kCatalogue) && it->number == number ? &*it : nullptr;
}

// Expands one entry's text for one language index. Only entry.text is read, never the title, so
// entry 40 with its null titles works here too. Example: entry 29 in language 0 with idEntered
// "100" and idRead "200" fills both placeholders, and each of its four lines except the last ends
// in CR LF.
QString catalogueText(const CatalogueEntry &entry, int language, const MessageArgs &context)
{
    // The report body is itself a template; splice it in before the values
    // so that a description holding "{...}" is never expanded.
    QString tpl = QString::fromUtf8(entry.text.at(language));
    // Only texts that hold "{errorReport}" change here. The body's own {errorNumber} and
    // {errorDescription} are then filled by the expansion below like any other placeholder.
    tpl.replace(QLatin1String("{errorReport}"), QString::fromUtf8(kErrorReport.at(language)));
    // The lambda only forwards to contextValue with the caller's MessageArgs, which it captures by
    // reference for the length of this call.
    return expand(tpl, [&](QStringView name) { return contextValue(name, context); });
}

// Span over the result rows in table order; kUnknownResult is not part of it.
std::span<const ResultEntry> resultTable() { return kResults; }

// Returns a reference into static storage that stays valid for the whole run. A code with no row
// gives kUnknownResult, whose heading is the generic transfer fault. If two rows shared a code,
// lower_bound would reach the first of them.
const ResultEntry &findResultEntry(int code)
{
    const auto it = std::lower_bound(
        std::begin(kResults), std::end(kResults), code, [](const ResultEntry &e, int c) { return e.code < c; });
    // The equality test is needed because lower_bound stops at the first row whose code is not
    // less than the key, and a code past the last row gives end().
    return it != std::end(kResults) && it->code == code ? *it : kUnknownResult;
}

// Fills a row's details for one language. The code argument stands in for the row's own code
// field, which is what makes kUnknownResult usable: findResultEntry(12345) with no such row, then
// resultDetails(entry, 0, 12345, ...), gives "Napaka st.: 12345". Rows whose details are "" give
// an empty string whatever file and directory are passed.
QString resultDetails(const ResultEntry &entry, int language, int code, const QString &file, const QString &directory)
{
    // Only {file}, {dir} and {code} are known here. A MessageArgs name such as {listFile} in a
    // result template would be kept as written.
    return expand(QString::fromUtf8(entry.details.at(language)), [&](QStringView name) -> std::optional<QString> {
        if (name == u"file")
            return file;
        if (name == u"dir")
            return directory;
        if (name == u"code")
            return QString::number(code);
        return std::nullopt;
    });
}

} // namespace dalvex
