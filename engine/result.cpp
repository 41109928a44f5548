/*
 * Gives each result code a constant name and a one-line English description, both held in a single
 * switch. `resultName` and `resultText` each ask `describe` for the entry and return just one of
 * its two strings. A code with no case in the switch yields a null pointer from both, so callers
 * must check for null before printing. The strings are literals, so the pointers stay valid for
 * the whole program.
 */
#include "result.h"

namespace zumo::engine {

namespace {

// Both members point to string literals and are never freed; the functions below return them as
// they are.
struct Entry {
    const char *name;
    const char *text;
};

// A switch without default: -Wswitch names any code left out here.
bool describe(Result code, Entry &out)
{
    // Each case fills `out` and returns true at once, so no case falls through into the next.
    switch (code) {
    case Er_NOERROR: out = {"Er_NOERROR", "the transfer ended normally"}; return true;
    case Er_NOFILE: out = {"Er_NOFILE", "the file to send cannot be opened"}; return true;
    case Er_FILENAME: out = {"Er_FILENAME", "the file name is not a valid 8.3 name, or the file types differ"}; return true;
    case Er_RECORDS: out = {"Er_RECORDS", "the file holds more than 32767 records"}; return true;
    case Er_FIELDLEN: out = {"Er_FIELDLEN", "a field length is 0 or above 254"}; return true;
    case Er_FIELDCNT: out = {"Er_FIELDCNT", "more than 16 field lengths"}; return true;
    case Er_RECLEN: out = {"Er_RECLEN", "the field lengths plus their count exceed 255"}; return true;
    case Er_PARAM: out = {"Er_PARAM", "field lengths were given for a program file"}; return true;
    case Er_NOFIELDDEF: out = {"Er_NOFIELDDEF", "no usable field definition for the data file"}; return true;
    case Er_OPTION: out = {"Er_OPTION", "the option string or the port settings are invalid"}; return true;
    case Er_RCVTIMEOUT: out = {"Er_RCVTIMEOUT", "receiving: the terminal did not send in time"}; return true;
    case Er_SNDTIMEOUT: out = {"Er_SNDTIMEOUT", "sending: the terminal did not answer in time"}; return true;
    case Er_RCVNAK: out = {"Er_RCVNAK", "receiving: the same block was refused ten times"}; return true;
    case Er_SNDNAK: out = {"Er_SNDNAK", "sending: the terminal refused the same block ten times"}; return true;
    case Er_EOT: out = {"Er_EOT", "sending: the terminal ended the link"}; return true;
    case Er_PORTLOST: out = {"Er_PORTLOST", "the serial port went away during the transfer"}; return true;
    case Er_SENDING: out = {"Er_SENDING", "a sending transfer is already running"}; return true;
    case Er_RECEIVING: out = {"Er_RECEIVING", "a receiving transfer is already running"}; return true;
    case Er_RCVHEADER: out = {"Er_RCVHEADER", "receiving: the terminal's header is malformed"}; return true;
    case Er_PATH: out = {"Er_PATH", "a file or directory cannot be opened, created, read or written"}; return true;
    case Er_DISKFULL: out = {"Er_DISKFULL", "receiving: the disk is full or too small for the file"}; return true;
    case Er_TIMER: out = {"Er_TIMER", "the transfer timer cannot be created"}; return true;
    case Er_COMOPEN: out = {"Er_COMOPEN", "the serial port cannot be opened"}; return true;
    case Er_RECFORMAT: out = {"Er_RECFORMAT", "sending: a record does not have the required form"}; return true;
    case Er_WRONGFILE: out = {"Er_WRONGFILE", "receiving: the terminal sent another file than the one named"}; return true;
    case Er_IRINIT: out = {"Er_IRINIT", "the infrared adapter failed to initialise"}; return true;
    case Er_IRDLL: out = {"Er_IRDLL", "the infrared adapter library cannot be loaded or lacks InitIrDevice"}; return true;
    case Er_IRSPEED: out = {"Er_IRSPEED", "the infrared adapter does not support the speed"}; return true;
    case Er_ABORT: out = {"Er_ABORT", "the transfer was aborted"}; return true;
    case Er_GENERAL: out = {"Er_GENERAL", "the progress window cannot be created, or a bad option sign"}; return true;
    }
    // Any value that none of the cases names ends here, and `out` is left as the caller set it.
    return false;
}

} // namespace

const char *resultName(std::int32_t code)
{
    // `e` starts with both pointers null, but they are read only when `describe` returned true.
    Entry e{};
    // Any 32-bit value is accepted and cast; one that matches no case gives nullptr rather than a
    // name.
    return describe(static_cast<Result>(code), e) ? e.name : nullptr;
}

const char *resultText(std::int32_t code)
{
    Entry e{};
    // Works like `resultName`, but returns the description, for example "the transfer was aborted"
    // for Er_ABORT.
    return describe(static_cast<Result>(code), e) ? e.text : nullptr;
}

} // namespace zumo::engine
