// The result codes of one transfer run: the one table of their numbers,
// names and meanings.
//
// ExecZumo returns one of these; 0 is success. Callers (Dalvex, scripts
// through `zumow`, LOG.txt readers) see the numbers and the `Er_` names, so
// neither ever changes. Header-only, so a caller needs nothing but the
// engine's public headers to name a code.
#pragma once

#include <cstdint>
#include <iterator>

namespace zumo {

enum ResultCode : std::int32_t {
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

struct ResultCodeEntry {
    ResultCode code;
    const char *name; // "Er_NOERROR" ...
    const char *text; // one line of English for people reading a shell
};

inline constexpr ResultCodeEntry kResultCodes[] = {
    {Er_NOERROR, "Er_NOERROR", "the transfer ended normally"},
    {Er_NOFILE, "Er_NOFILE", "the file to send cannot be opened"},
    {Er_FILENAME, "Er_FILENAME", "the file name is not a valid 8.3 name, or the file types differ"},
    {Er_RECORDS, "Er_RECORDS", "the file holds more than 32767 records"},
    {Er_FIELDLEN, "Er_FIELDLEN", "a field length is 0 or above 254"},
    {Er_FIELDCNT, "Er_FIELDCNT", "more than 16 field lengths"},
    {Er_RECLEN, "Er_RECLEN", "the field lengths plus their count exceed 255"},
    {Er_PARAM, "Er_PARAM", "field lengths were given for a program file"},
    {Er_NOFIELDDEF, "Er_NOFIELDDEF", "no usable field definition for the data file"},
    {Er_OPTION, "Er_OPTION", "the option string or the port settings are invalid"},
    {Er_RCVTIMEOUT, "Er_RCVTIMEOUT", "receiving: the terminal did not send in time"},
    {Er_SNDTIMEOUT, "Er_SNDTIMEOUT", "sending: the terminal did not answer in time"},
    {Er_RCVNAK, "Er_RCVNAK", "receiving: the same block was refused ten times"},
    {Er_SNDNAK, "Er_SNDNAK", "sending: the terminal refused the same block ten times"},
    {Er_EOT, "Er_EOT", "sending: the terminal ended the link"},
    {Er_PORTLOST, "Er_PORTLOST", "the serial port went away during the transfer"},
    {Er_SENDING, "Er_SENDING", "a sending transfer is already running"},
    {Er_RECEIVING, "Er_RECEIVING", "a receiving transfer is already running"},
    {Er_RCVHEADER, "Er_RCVHEADER", "receiving: the terminal's header is malformed"},
    {Er_PATH, "Er_PATH", "a file or directory cannot be opened, created, read or written"},
    {Er_DISKFULL, "Er_DISKFULL", "receiving: the disk is full or too small for the file"},
    {Er_TIMER, "Er_TIMER", "the transfer timer cannot be created"},
    {Er_COMOPEN, "Er_COMOPEN", "the serial port cannot be opened"},
    {Er_RECFORMAT, "Er_RECFORMAT", "sending: a record does not have the required form"},
    {Er_WRONGFILE, "Er_WRONGFILE", "receiving: the terminal sent another file than the one named"},
    {Er_IRINIT, "Er_IRINIT", "the infrared adapter failed to initialise"},
    {Er_IRDLL, "Er_IRDLL", "the infrared adapter library cannot be loaded or lacks InitIrDevice"},
    {Er_IRSPEED, "Er_IRSPEED", "the infrared adapter does not support the speed"},
    {Er_ABORT, "Er_ABORT", "the transfer was aborted"},
    {Er_GENERAL, "Er_GENERAL", "the progress window cannot be created, or a bad option sign"},
};

// The entry of a known code, nullptr for any other number.
constexpr const ResultCodeEntry *findResultCode(std::int32_t code)
{
    for (const ResultCodeEntry &entry : kResultCodes) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// "Er_NOERROR" ... for a known code, nullptr for any other number.
constexpr const char *resultName(std::int32_t code)
{
    const ResultCodeEntry *entry = findResultCode(code);
    return entry ? entry->name : nullptr;
}

// One line of English for a known code, nullptr for any other number.
constexpr const char *resultText(std::int32_t code)
{
    const ResultCodeEntry *entry = findResultCode(code);
    return entry ? entry->text : nullptr;
}

namespace detail {
constexpr bool resultTableIsStrictlyAscending()
{
    for (std::size_t i = 1; i < std::size(kResultCodes); ++i) {
        if (kResultCodes[i - 1].code >= kResultCodes[i].code)
            return false;
    }
    return true;
}
} // namespace detail

static_assert(detail::resultTableIsStrictlyAscending(), "each result code once, in order");

} // namespace zumo
