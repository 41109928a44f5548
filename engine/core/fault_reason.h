// Why a run failed, in English and naming what is wrong: the option word
// and what it allows, the path that is missing, what is wrong in a ".FLD"
// file. Worked out only after a failure, from the same readers the run
// used, so the reading itself stays as it is.
#pragma once

#include "settings.h"

#include <string>
#include <string_view>

namespace zumo::core {

// After parseOptionString failed on `options`: the first faulty word and
// what it allows ("\"+b12345\": the speed must be one of 300, ...").
std::string optionFaultReason(std::string_view options);

// After checkBeforeSending(settings) returned `code` (not 0).
std::string sendCheckReason(const TransferSettings &settings, int code);

// After the protocol ended with `code` (not 0): the receiving directory or
// the file that could not be used, the name the terminal sent on a 77.
// "" when the code says it all.
std::string protocolReason(const TransferSettings &settings, int code, const std::string &terminalName);

} // namespace zumo::core
