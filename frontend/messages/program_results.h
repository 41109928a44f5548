// The result codes of the program's own that the result display shows beside
// the engine's (zumo/result_codes.h): the copy step of a received list
// ("ID.HAS") and a missing engine. Their numbers are part of what the
// operator sees ("OPOZORILO 96"), so each keeps its value.
#pragma once

#include <zumo/result_codes.h>

namespace dalvex {

enum ProgramResult : int {
    kResultEngineMissing = -1,     // the engine library or its entry is missing
    kResultCopied = 95,            // a received file copied into the target: a success
    kResultNotCopied = 96,         // the target directory is refused or unusable
    kResultCopySourceMissing = 97, // the file was not received in this run, or is gone
};

// The copy step's codes lie between the engine's, never on one of them.
static_assert(zumo::findResultCode(kResultEngineMissing) == nullptr);
static_assert(zumo::findResultCode(kResultCopied) == nullptr);
static_assert(zumo::findResultCode(kResultNotCopied) == nullptr);
static_assert(zumo::findResultCode(kResultCopySourceMissing) == nullptr);

} // namespace dalvex
