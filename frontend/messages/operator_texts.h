// Every operator text that is not a numbered message or a transfer result:
// window captions, menus, prompts and status captions, both languages side
// by side, keyed by Text. A text the same in both languages is written once.
//
//   operatorText(Text::ExitButton, 0)  "IZHOD";  (Text::ExitButton, 1)  "IZLAZ"
//
// Language 1 is Croatian; every other value reads as Slovenian, as the
// window's captions always have.
#pragma once

#include <QString>

namespace dalvex {

enum class Text {
    // Captions that follow the language.
    ExitButton,
    PortFrame,
    SpeedFrame,
    InstructionsMenu,
    ActiveHeading,
    IdentityEntryBox,
    IdentityCheckBox,
    // Captions the same in both languages.
    WindowTitle,
    InfraredBox,
    SendDirectoryHeading,
    ReceiveDirectoryHeading,
    SendProgramHeading,
    ReceiveProgramHeading,
    ArchiveSendBox,
    ArchiveReceiveBox,
    SendButton,
    ReceiveButton,
    WakeTestButton,
    TerminalNameButton,
    FileNameHeading,
    OptionsHeading,
    LogHeading,
    EngineVersionHeading,
    EngineVersionPlaceholder,
    ProgramVersionPlaceholder,
    StatusPlaceholder,
    LanguageMenu,
    SlovenianMenu,
    SlovenianMenuWithoutKey, // after Croatian was chosen in the menu
    CroatianMenu,
    CroatianMenuAtStart, // before the stored language is applied
    HelpMenu,
    LogMenu,
    AboutMenu,
    UpdateMenu,
    EngineVersionLabel,  // followed by the engine's version
    ProgramVersionLabel, // followed by the program's version
    // Prompts and status captions.
    IdentityPrompt,
    IdentityPromptTitle,
    WaitingForProgram,
    WakeAnswerTitle,
    WakeTestCancelButton, // the wake test's button while it runs
    WakeAnswer,           // %1 the terminal's answer
    WakeNoAnswer,         // %1 the device, %2 seconds waited
    WakeCancelled,
    // A port that would not open: %1 its number, %2 the device, %3 why (one
    // of the texts below).
    PortNotOpened,
    PortMissing,
    PortNoPermission,
    PortInUse,
    PortOtherFailure,
    PortZero,
    // The viewers.
    LogViewerTitle,
    InstructionsTitle,
    ViewerExitMenu,
    InstructionsMissing, // %1 the file's name, %2 the folders searched
    AboutVersionLabel,   // followed by the program's version
    AboutSubtitle,
    // Notes below a transfer's result, from the engine's report.
    RefusedTerminalName, // followed by the name
    RefusalsAndTimeouts, // %1 refusals sent, %2 received, %3 time-outs
    LinesCut,            // %1 lines cut to the record length
    EngineReason,        // followed by the engine's reason, in English
};

QString operatorText(Text text, int language);

} // namespace dalvex
