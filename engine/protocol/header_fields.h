// The fields of a header block as the terminal sent them, read without
// looking at the run, the options or the disk.
//
// The stored block: the terminal's ID (2), the name field (12), the record
// count (5 digits), then for a data file the field count (2 digits) and a
// length of 3 digits per field, then the terminator and the two check
// bytes. The fields follow each other with nothing between them.
//
//   parseHeader(block, ourId)  the fields, or the first fault in the order
//                              the bytes are read: the length that can hold
//                              the name, the ID, the name; then the count
//                              and the layout of the file's type
//   verdictOn(fault)           what the PC answers to it
#pragma once

#include "block_verdict.h"
#include "frame.h"
#include "settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zumo::protocol {

enum class HeaderFault : std::uint8_t {
    None,
    TooShort,       // cannot hold the name and the record count: refused
    OtherTerminal,  // another terminal's ID: ignored
    BadName,        // no 8.3 name in the name field: 70
    BadRecordCount, // not five digits up to 32767: 70
    WrongLength,    // the block's length does not fit its type and fields: refused
    BadFieldCount,  // a data file's field count outside 1..16: 70
    BadFieldLength, // a field length outside 1..254: 70
    RecordTooLong,  // field lengths plus their count above 255: 70
};

struct HeaderFields {
    std::string name;                           // up to 8 characters, upper case
    std::string extension;                      // empty, or the dot and up to 3 characters
    core::FileType type = core::FileType::Data; // the extension's
    long records = 0;
    unsigned fieldCount = 0; // data files only
    std::array<std::uint8_t, core::kMaxFields> fieldLengths{};
    unsigned recordLength = 0; // bytes of one record on the wire
};

struct ParsedHeader {
    HeaderFault fault = HeaderFault::None;
    HeaderFields fields; // as far as read before the fault

    // The name (and its type) was read: every fault after it is about the
    // count or the layout.
    bool nameRead() const;
};

// `block` runs from the terminal's ID through the two check bytes.
ParsedHeader parseHeader(std::span<const std::uint8_t> block, TerminalId ourId);

BlockVerdict verdictOn(HeaderFault fault);

} // namespace zumo::protocol
