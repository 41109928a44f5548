// The texts Messages shows: the numbered catalogue of the program's own
// messages and the result table of a transfer, both languages side by side.
//
// Texts are templates: "\n" separates lines (put out as CR LF) and {name}
// puts in a value, e.g. "Ne najdem program '{programSend}'". The values are
//   catalogue: programSend programReceive workDirSend workDirReceive
//              programDir listFile idEntered idRead cycleProgram
//              cycleDirectory extraOptions errorNumber errorDescription,
//              and {errorReport}, the run-time error report body
//   results:   file dir code
// A value is put in as it is; braces inside a value are never expanded.
#pragma once

#include "messages.h"

#include <QString>

#include <array>
#include <span>

namespace dalvex {

inline constexpr int kLanguageCount = 2; // 0 Slovenian, 1 Croatian

struct CatalogueEntry {
    int number;
    std::array<const char *, kLanguageCount> title; // nullptr: the title stays as found
    std::array<const char *, kLanguageCount> text;
    MessageIcon icon = MessageIcon::Critical;
    bool loggedOnly = false; // never opens a box
};

struct ResultEntry {
    int code;
    std::array<const char *, kLanguageCount> heading;
    std::array<const char *, kLanguageCount> details;
    std::array<bool, kLanguageCount> secondBeep = {false, false}; // sounded before the usual one
};

// Every assigned catalogue entry, ordered by number.
std::span<const CatalogueEntry> messageCatalogue();
// The entry of `number`, or nullptr for a number not assigned.
const CatalogueEntry *findCatalogueEntry(int number);
// The entry's text for `language` (0 or 1) with its values put in, lines
// joined by CR LF.
QString catalogueText(const CatalogueEntry &entry, int language, const MessageArgs &context);

// Every result code with a text of its own, ordered by code.
std::span<const ResultEntry> resultTable();
// The entry of `code`; for a code not in the table, the unknown-code entry.
const ResultEntry &findResultEntry(int code);
// The details for `language` (0 or 1), lines joined by CR LF.
QString resultDetails(const ResultEntry &entry, int language, int code, const QString &file, const QString &directory);

} // namespace dalvex
