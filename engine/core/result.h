// The engine's names for the public result codes (zumo/result_codes.h).
#pragma once

#include "zumo/result_codes.h"

namespace zumo::core {

using Result = ResultCode;
using enum ResultCode;
using zumo::resultName;
using zumo::resultText;

} // namespace zumo::core
