/*
 * Reads a header block into HeaderFields and reports its first fault. parseHeader checks the
 * length, the terminal ID and the name field in turn. It then reads the record count and picks the
 * data or program layout by the type the extension gives. verdictOn maps each fault to the PC's
 * reply, and nameRead tells whether parsing got past the name.
 */
#include "header_fields.h"

#include "number_field.h"

#include "zumo/name83.h"

namespace zumo::protocol {

namespace {

using core::FileType;

// Offsets within the stored block.
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameLength = 12;
constexpr std::size_t kCountOffset = 14;
constexpr std::size_t kFieldCountOffset = 19;
constexpr std::size_t kFieldsOffset = 21;
constexpr std::size_t kFieldLengthDigits = 3;

// Record lengths of the program files.
constexpr unsigned kPd3RecordLength = 128;
constexpr unsigned kProgramRecordLength = 130;

constexpr std::uint8_t kSpace = 0x20;

// A name may not begin with a hyphen, though a later character may be one.
bool startsName(std::uint8_t c) { return isNameFieldChar(c) && c != '-'; }

// The 12-character name field: a name of up to 8, an optional extension of
// up to 4 with its dot, then only blanks; then the 8.3 rule, which also
// upper-cases both parts.
bool splitNameField(const std::uint8_t *field, std::string &name, std::string &extension)
{
    name.clear();
    extension.clear();
    std::size_t i = 0;
    if (!startsName(field[i]))
        return false;
    name += static_cast<char>(field[i++]);
    while (i < kNameLength && name.size() < 8 && isNameFieldChar(field[i]))
        name += static_cast<char>(field[i++]);
    // The extension keeps its dot and stops at four characters, dot included: for "AB.CDEF" it is
    // ".CDE", and the leftover "F" then fails the blank check.
    if (i < kNameLength && field[i] == '.') {
        extension += static_cast<char>(field[i++]);
        while (i < kNameLength && extension.size() < 4 && isNameFieldChar(field[i]))
            extension += static_cast<char>(field[i++]);
    }
    // Anything but blanks after the parts fails the field, so a nine-character name such as
    // "ABCDEFGHI" is refused rather than cut to eight.
    for (; i < kNameLength; ++i)
        if (field[i] != kSpace)
            return false;
    return applyFileNameRule(name, extension) == 0;
}

// A program file's header ends with its record count.
HeaderFault readProgramLayout(std::span<const std::uint8_t> block, HeaderFields &fields)
{
    // A program header has no field list, so the block must end exactly where the field count
    // would begin, plus the tail.
    if (block.size() != kFieldCountOffset + kTail)
        return HeaderFault::WrongLength;
    fields.recordLength = fields.type == FileType::PD3 ? kPd3RecordLength : kProgramRecordLength;
    return HeaderFault::None;
}

// A data file's header carries its field count and one length per field.
HeaderFault readDataLayout(std::span<const std::uint8_t> block, HeaderFields &fields)
{
    // A block of exactly the field count's end plus the tail has no field lengths at all.
    if (block.size() <= kFieldsOffset + kTail)
        return HeaderFault::WrongLength;
    const int count = get_ddigits(block.data() + kFieldCountOffset, 2);
    if (count < 1 || count > static_cast<int>(core::kMaxFields))
        return HeaderFault::BadFieldCount;
    const auto fieldCount = static_cast<std::size_t>(count);
    // The exact length follows from the count: two fields need kFieldsOffset + 6 + kTail bytes, so
    // missing or extra lengths are refused before any length is read.
    if (block.size() != kFieldsOffset + kFieldLengthDigits * fieldCount + kTail)
        return HeaderFault::WrongLength;
    unsigned sum = 0;
    for (std::size_t f = 0; f < fieldCount; ++f) {
        const int length = get_ddigits(block.data() + kFieldsOffset + kFieldLengthDigits * f, 3);
        if (length < 1 || length > static_cast<int>(core::kMaxFieldLength))
            return HeaderFault::BadFieldLength;
        fields.fieldLengths[f] = static_cast<std::uint8_t>(length);
        sum += static_cast<unsigned>(length);
    }
    // The field count is added to the summed lengths for this limit only: lengths 10 and 20 test 2
    // + 30 = 32, while recordLength becomes 30.
    if (fieldCount + sum > core::kMaxRecordSpan)
        return HeaderFault::RecordTooLong;
    // fieldCount and recordLength are set only once every check passed; fieldLengths may already
    // be partly filled when a later check fails.
    fields.fieldCount = static_cast<unsigned>(fieldCount);
    fields.recordLength = sum;
    return HeaderFault::None;
}

} // namespace

bool ParsedHeader::nameRead() const
{
    // Faults up to the name give false; each later fault leaves the name, extension and type
    // filled.
    switch (fault) {
    case HeaderFault::TooShort:
    case HeaderFault::OtherTerminal:
    case HeaderFault::BadName: return false;
    case HeaderFault::None:
    case HeaderFault::BadRecordCount:
    case HeaderFault::WrongLength:
    case HeaderFault::BadFieldCount:
    case HeaderFault::BadFieldLength:
    case HeaderFault::RecordTooLong: break;
    }
    return true;
}

ParsedHeader parseHeader(std::span<const std::uint8_t> block, TerminalId ourId)
{
    ParsedHeader parsed;
    HeaderFields &fields = parsed.fields;
    // kFieldCountOffset plus the tail is the shortest header any type can have: the ID, the name
    // field and the record count.
    if (block.size() < kFieldCountOffset + kTail) {
        parsed.fault = HeaderFault::TooShort;
    } else if (block[0] != ourId[0] || block[1] != ourId[1]) {
        parsed.fault = HeaderFault::OtherTerminal;
    } else if (!splitNameField(block.data() + kNameOffset, fields.name, fields.extension)) {
        parsed.fault = HeaderFault::BadName;
    } else {
        fields.type = core::fileTypeOf(fields.extension);
        // A non-digit or a count above 32767 comes back as -1.
        fields.records = get_serial_no(block.data() + kCountOffset);
        if (fields.records < 0)
            parsed.fault = HeaderFault::BadRecordCount;
        else if (fields.type == FileType::Data)
            parsed.fault = readDataLayout(block, fields);
        else
            parsed.fault = readProgramLayout(block, fields);
    }
    return parsed;
}

BlockVerdict verdictOn(HeaderFault fault)
{
    // Length faults are refused, another terminal's block is ignored, and every fault in the
    // content ends the run with Er_RCVHEADER.
    switch (fault) {
    case HeaderFault::None: return BlockVerdict::accept();
    case HeaderFault::TooShort:
    case HeaderFault::WrongLength: return BlockVerdict::refuse();
    case HeaderFault::OtherTerminal: return BlockVerdict::ignore();
    case HeaderFault::BadName:
    case HeaderFault::BadRecordCount:
    case HeaderFault::BadFieldCount:
    case HeaderFault::BadFieldLength:
    case HeaderFault::RecordTooLong: break;
    }
    return BlockVerdict::end(Er_RCVHEADER);
}

} // namespace zumo::protocol
