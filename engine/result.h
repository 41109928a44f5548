// Result codes of one transfer run.
//
// Every failure in the engine is one of these numbers; 0 is success. The
// numbers and names are seen by callers (the front end, scripts through
// `zumow`), so they never change. `resultName` gives the `Er_` name,
// `resultText` a short English description for people reading a shell.
#pragma once

#include <cstdint>

namespace zumo::engine {

enum Result : std::int32_t {
    Er_NOERROR = 0,
    Er_NOFILE = 1,
    Er_FILENAME = 2,
    Er_RECORDS = 3,
    Er_FIELDLEN = 4,
    Er_FIELDCNT = 5,
    Er_RECLEN = 6,
    Er_PARAM = 7,
    Er_NOFIELDDEF = 8,
    Er_OPTION = 9,
    Er_RCVTIMEOUT = 51,
    Er_SNDTIMEOUT = 52,
    Er_RCVNAK = 53,
    Er_SNDNAK = 54,
    Er_EOT = 55,
    Er_PORTLOST = 56,
    Er_SENDING = 60,
    Er_RECEIVING = 61,
    Er_RCVHEADER = 70,
    Er_PATH = 71,
    Er_DISKFULL = 72,
    Er_TIMER = 74,
    Er_COMOPEN = 75,
    Er_RECFORMAT = 76,
    Er_WRONGFILE = 77,
    Er_IRINIT = 80,
    Er_IRDLL = 81,
    Er_IRSPEED = 82,
    Er_ABORT = 90,
    Er_GENERAL = 99,
};

// "Er_NOERROR" ... for a known code, nullptr for any other number.
const char *resultName(std::int32_t code);

// One line of English for a known code, nullptr for any other number.
const char *resultText(std::int32_t code);

} // namespace zumo::engine
