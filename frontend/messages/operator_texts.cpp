/*
 * Maps each Text to its Slovenian and Croatian wording and picks one by language. textsOf holds
 * the table as a switch that returns a pair of string literals, with nullptr where the Croatian
 * wording is the Slovenian one. operatorText takes the Croatian literal only for language 1 when
 * one is given, and turns the chosen literal into a QString. Markers such as %1 come back
 * unfilled, for the caller to fill with arg.
 */
#include "operator_texts.h"

namespace dalvex {
namespace {

// Both members point at string literals, so a Texts can be returned by value and kept without
// owning anything.
struct Texts {
    const char *slovenian;
    const char *croatian; // nullptr: as in Slovenian
};

// A switch without default: a Text without its texts does not compile
// quietly (-Wswitch).
Texts textsOf(Text text)
{
    switch (text) {
    case Text::ExitButton: return {"IZHOD", "IZLAZ"};
    case Text::PortFrame: return {"COM vmesnik", "COM vrata"};
    case Text::SpeedFrame: return {"HITROST", "BRZINA"};
    // The ampersand marks the menu's keyboard accelerator letter in Qt, as in the other menu
    // texts.
    case Text::InstructionsMenu: return {"&Navodila", "&Upute"};
    case Text::ActiveHeading: return {"AKTIVEN", "AKTIVAN"};
    case Text::IdentityEntryBox: return {" ID vnos", "Unos ID"};
    case Text::IdentityCheckBox: return {"ID preverjanje", "    ID provjera"};
    // From here to ProgramVersionLabel the Croatian is nullptr, so language 1 reads the Slovenian
    // wording, e.g. (SendButton, 1) gives "&PC -> Norvi".
    case Text::WindowTitle: return {"Dalvex", nullptr};
    case Text::InfraredBox: return {"JetEye", nullptr};
    case Text::SendDirectoryHeading: return {"Direktorij PC -> Norvi", nullptr};
    case Text::ReceiveDirectoryHeading: return {"Direktorij Norvi -> PC", nullptr};
    case Text::SendProgramHeading: return {"Program PC->Norvi", nullptr};
    case Text::ReceiveProgramHeading: return {"Program Norvi->PC", nullptr};
    case Text::ArchiveSendBox: return {"Arh. PC->Norvi", nullptr};
    case Text::ArchiveReceiveBox: return {"N->P", nullptr};
    case Text::SendButton: return {"&PC -> Norvi", nullptr};
    case Text::ReceiveButton: return {"&Norvi -> PC", nullptr};
    case Text::WakeTestButton: return {"TESTNI GUMBEK", nullptr};
    case Text::TerminalNameButton: return {"(file)", nullptr};
    case Text::FileNameHeading: return {"Naziv datoteke", nullptr};
    case Text::OptionsHeading: return {"Parametri", nullptr};
    case Text::LogHeading: return {"Dnevnik (LOG.txt)", nullptr};
    case Text::EngineVersionHeading: return {"DLL Ver.:", nullptr};
    case Text::EngineVersionPlaceholder: return {"DLL Version", nullptr};
    case Text::ProgramVersionPlaceholder: return {"verzija", nullptr};
    case Text::StatusPlaceholder: return {"- ", nullptr};
    case Text::LanguageMenu: return {"&Jezik", nullptr};
    case Text::SlovenianMenu: return {"&Slovenscina", nullptr};
    case Text::SlovenianMenuWithoutKey: return {"Slovenscina", nullptr};
    case Text::CroatianMenu: return {"&Hrvatski", nullptr};
    case Text::CroatianMenuAtStart: return {"&Hrvascina", nullptr};
    case Text::HelpMenu: return {"&Pomoc", nullptr};
    case Text::LogMenu: return {"&Log", nullptr};
    case Text::AboutMenu: return {"&O programu", nullptr};
    case Text::UpdateMenu: return {"&Posodobi program", nullptr};
    case Text::EngineVersionLabel: return {"Zumow32d.dll Ver ", nullptr};
    case Text::ProgramVersionLabel: return {"Ver.:", nullptr};
    case Text::IdentityPrompt: return {"Vnesi ID stevilko terminala", "Unesi ID broj terminala"};
    case Text::IdentityPromptTitle: return {"VNOS PODATKOV", "UNOS PODATAKA"};
    case Text::WaitingForProgram: return {"CAKAM ZUN.PROG.", "CEKAM PROGRAM"};
    case Text::WakeAnswerTitle: return {"Dalvex", nullptr};
    case Text::WakeTestCancelButton: return {"PREKINI TEST", nullptr};
    // The markers stay in the text, and both languages carry the same markers, so the caller fills
    // either wording the same way.
    case Text::WakeAnswer: return {"Odgovor terminala na klic WAKE: %1", "Odgovor terminala na poziv WAKE: %1"};
    case Text::WakeNoAnswer:
        return {"Terminal na vratih 1 (%1) ni odgovoril na klic WAKE v %2 s.",
            "Terminal na sucelju 1 (%1) nije odgovorio na poziv WAKE u %2 s."};
    case Text::WakeCancelled: return {"Test terminala prekinjen.", "Test terminala prekinut."};
    case Text::PortNotOpened: return {"Vrat %1 (%2) ni mogoce odpreti: %3", "Sucelje %1 (%2) nije moguce otvoriti: %3"};
    case Text::PortMissing: return {"naprava ne obstaja", "uredaj ne postoji"};
    case Text::PortNoPermission: return {"ni dovoljenja za branje in pisanje", "nema dozvole za citanje i pisanje"};
    case Text::PortInUse: return {"napravo uporablja drug program", "uredaj koristi drugi program"};
    case Text::PortOtherFailure:
        return {"naprava se ne odziva kot serijska vrata", "uredaj se ne odaziva kao serijsko sucelje"};
    case Text::PortZero: return {"vrata so stevilcena od 1 naprej", "sucelja su numerirana od 1"};
    case Text::LogViewerTitle: return {"LOG - Dalvex", nullptr};
    case Text::InstructionsTitle: return {"NAVODILA - Dalvex", "UPUTE - Dalvex"};
    case Text::ViewerExitMenu: return {"&Izhod", "&Izlaz"};
    case Text::InstructionsMissing:
        // Only these two wordings end in a line break.
        return {"Datoteke %1 ni bilo mogoce najti; iskano v: %2\n", "Datoteka %1 nije pronadena; trazeno u: %2\n"};
    case Text::AboutVersionLabel: return {"Verzija ", nullptr};
    case Text::AboutSubtitle: return {"PC <-> Norvi", nullptr};
    // This text and EngineReason end in a blank, since the name or reason follows directly.
    case Text::RefusedTerminalName:
        return {"Zavrnjeno ime datoteke s terminala: ", "Odbijeno ime datoteke s terminala: "};
    case Text::RefusalsAndTimeouts:
        return {"Zavrnitve (NAK): poslane %1, prejete %2; pretecenih cakanj: %3",
            "Odbijanja (NAK): poslano %1, primljeno %2; isteklih cekanja: %3"};
    case Text::EngineReason: return {"Vzrok: ", "Uzrok: "};
    case Text::LinesCut:
        return {"Vrstic, daljsih od dolzine zapisa in odrezanih nanjo: %1",
            "Redaka duljih od duljine zapisa i odrezanih na nju: %1"};
    }
    // Reached only by a value that matches no enumerator, such as one cast from an int;
    // operatorText then finds no Croatian literal and takes this first one.
    return {"", nullptr};
}

} // namespace

QString operatorText(Text text, int language)
{
    const Texts texts = textsOf(text);
    // Only language 1 with a non-null Croatian literal gives Croatian: (ExitButton, 1) gives
    // "IZLAZ", while (WindowTitle, 1) and (ExitButton, 2) fall back to the Slovenian "Dalvex" and
    // "IZHOD". The bytes are read as Latin-1.
    return QString::fromLatin1(language == 1 && texts.croatian ? texts.croatian : texts.slovenian);
}

} // namespace dalvex
