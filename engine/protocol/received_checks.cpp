#include "received_checks.h"

#include "confined_name.h"
#include "crc16.h"
#include "link_wait.h"
#include "number_field.h"
#include "../result.h"

#include "zumo/ascii.h"
#include "zumo/name83.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zumo::protocol {

namespace {

using engine::FileType;

// Header layout within the receive buffer.
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameLength = 12;
constexpr std::size_t kCountOffset = 14;
constexpr std::size_t kFieldCountOffset = 19;
constexpr std::size_t kFieldsOffset = 21;
// Data block layout.
constexpr std::size_t kSerialOffset = 2;
constexpr std::size_t kRecordOffset = 7;
// Terminator and the two check bytes.
constexpr std::size_t kTail = 3;
constexpr std::size_t kSeparatorStringLength = 0; // nothing between fields on the wire

constexpr std::uint8_t kSpace = 0x20;

// pkt_chk_cont's mark for a header of another terminal; never a run's result.
constexpr int kForeignTerminal = 40;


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
    if (i < kNameLength && field[i] == '.') {
        extension += static_cast<char>(field[i++]);
        while (i < kNameLength && extension.size() < 4 && isNameFieldChar(field[i]))
            extension += static_cast<char>(field[i++]);
    }
    for (; i < kNameLength; ++i)
        if (field[i] != kSpace)
            return false;
    return applyFileNameRule(name, extension) == 0;
}

std::uint64_t freeBytes(const RunContext &ctx, const std::string &directory)
{
    if (ctx.freeSpace)
        return ctx.freeSpace(directory);
    return freeSpaceOf(directory);
}

bool idIsOurs(const UploadRun &run)
{
    const auto &id = run.ctx.settings.terminalId;
    return run.rcv_length >= 2 && run.rcv_text[0] == id[0] && run.rcv_text[1] == id[1];
}

std::uint8_t storedTerminator(const UploadRun &run) { return run.rcv_text[run.rcv_length - kTail]; }

// One record as a line, into `line` (reused from block to block, so a record
// costs no allocation): the fields with the separator of the options between
// them (data files only), then CR LF.
void recordLine(const UploadRun &run, std::vector<std::uint8_t> &line)
{
    const auto &s = run.ctx.settings;
    const std::uint8_t *record = run.rcv_text.data() + kRecordOffset;
    line.clear();
    const bool separate = s.fileType == FileType::Data && s.separatorInUse && s.separatorLength > 0;
    if (!separate) {
        line.insert(line.end(), record, record + s.recordLength);
    } else {
        std::size_t at = 0;
        for (unsigned f = 0; f < s.fieldCount; ++f) {
            if (f > 0)
                line.insert(line.end(), s.separator.begin(), s.separator.begin() + s.separatorLength);
            line.insert(line.end(), record + at, record + at + s.fieldLengths[f]);
            at += s.fieldLengths[f];
        }
    }
    line.push_back('\r');
    line.push_back('\n');
}

} // namespace

std::string fieldDefinitionPath(const engine::TransferSettings &s)
{
    if (engine::fileTypeOf(s.extension) != FileType::Data || s.extension == ".FLD")
        return {};
    return s.drive + s.directory + s.name + ".FLD";
}

bool mayWriteUnderTerminalName(const UploadRun &run)
{
    const auto &s = run.ctx.settings;
    if (isReservedName(s.name + s.extension) || !mayReplace(s.path()))
        return false;
    const std::string fld = fieldDefinitionPath(s);
    return fld.empty() || mayReplace(fld);
}

void acknowledge(UploadRun &run, std::uint8_t code, UploadState next)
{
    auto &ctx = run.ctx;
    ctx.timer.stop();
    sendControl(ctx, code, ctx.settings.terminalId);
    run.us = next;
    run.c_nakt = 0;
    if (next < UploadState::UQUIT)
        ctx.timer.restart(kTicksAfterReply);
}

int refuse(UploadRun &run, UploadState retry, UploadState failure)
{
    auto &ctx = run.ctx;
    sendControl(ctx, NAK, ctx.settings.terminalId);
    ctx.timer.restart(kTicksAfterReply);
    if (++run.c_nakt < kMaxRefusals) {
        run.us = retry;
        return engine::Er_NOERROR;
    }
    run.c_nakt = 0;
    run.us = failure;
    return engine::Er_RCVNAK;
}

int blockCheck(const UploadRun &run)
{
    if (run.overflow || run.rcv_length < kTail)
        return engine::Er_GENERAL;
    if (crc16(std::span<const std::uint8_t>(run.rcv_text.data(), run.rcv_length)) != 0)
        return engine::Er_RCVTIMEOUT;
    return engine::Er_NOERROR;
}

int pkt_chk_cont(UploadRun &run)
{
    auto &ctx = run.ctx;
    auto &s = ctx.settings;
    const std::uint8_t *text = run.rcv_text.data();
    const std::size_t length = run.rcv_length;

    if (length < kFieldCountOffset + kTail)
        return engine::Er_RCVTIMEOUT;
    if (!idIsOurs(run))
        return kForeignTerminal;

    std::string name;
    std::string extension;
    if (!splitNameField(text + kNameOffset, name, extension))
        return engine::Er_RCVHEADER;
    ctx.tally.terminalName = name + extension;
    const FileType receivedType = engine::fileTypeOf(extension);

    if (equalsIgnoreCaseAscii(run.pcName + run.pcExtension, "(file)")) {
        s.name = name;
        s.extension = extension;
        run.confined = true;
        if (!mayWriteUnderTerminalName(run))
            return engine::Er_WRONGFILE;
    } else {
        std::string pcName = run.pcName;
        std::string pcExtension = run.pcExtension;
        if (applyFileNameRule(pcName, pcExtension) != 0)
            return engine::Er_RCVHEADER;
        if (s.nameCheck && (pcName != name || pcExtension != extension))
            return engine::Er_WRONGFILE;
        if (engine::fileTypeOf(pcExtension) != receivedType)
            return engine::Er_FILENAME;
        s.name = pcName;
        s.extension = pcExtension;
    }

    const std::string shown = s.name + s.extension;
    if (ctx.resultBuffer != nullptr)
        std::memcpy(ctx.resultBuffer, shown.c_str(), shown.size() + 1);
    ctx.view.showFileName(shown);

    const bool append = s.append && receivedType == FileType::Data;
    run.output = std::make_unique<ReceivedFile>();
    if (const int code = run.output->open(s.path(), append); code != engine::Er_NOERROR)
        return code;

    s.fileType = engine::fileTypeOf(s.extension);
    run.rcv_serial_no = get_serial_no(text + kCountOffset);
    if (run.rcv_serial_no < 0)
        return engine::Er_RCVHEADER;

    if (s.fileType != FileType::Data) {
        if (length != kFieldCountOffset + kTail)
            return engine::Er_GENERAL;
        s.recordLength = s.fileType == FileType::PD3 ? 128 : 130;
        s.fieldCount = 0;
        s.fieldSum = 0;
    } else {
        if (length <= kFieldsOffset + kTail)
            return engine::Er_GENERAL;
        const int count = get_ddigits(text + kFieldCountOffset, 2);
        if (count < 1 || count > static_cast<int>(engine::kMaxFields))
            return engine::Er_RCVHEADER;
        if (length != kFieldsOffset + 3 * static_cast<std::size_t>(count) + kTail)
            return engine::Er_GENERAL;
        unsigned sum = 0;
        for (int f = 0; f < count; ++f) {
            const int fieldLength = get_ddigits(text + kFieldsOffset + 3 * static_cast<std::size_t>(f), 3);
            if (fieldLength < 1 || fieldLength > static_cast<int>(engine::kMaxFieldLength))
                return engine::Er_RCVHEADER;
            s.fieldLengths[static_cast<std::size_t>(f)] = static_cast<std::uint8_t>(fieldLength);
            sum += static_cast<unsigned>(fieldLength);
        }
        if (static_cast<unsigned>(count) + sum > engine::kMaxRecordSpan)
            return engine::Er_RCVHEADER;
        s.fieldCount = static_cast<unsigned>(count);
        s.fieldSum = sum;
        s.recordLength = sum;
    }
    run.fieldDefinitionWanted = s.fileType == FileType::Data && s.extension != ".FLD";

    const std::uint64_t needed = (append ? 2U : 1U) * (std::uint64_t{s.recordLength} + 2) *
                                 static_cast<std::uint64_t>(run.rcv_serial_no);
    if (needed > freeBytes(ctx, s.drive + s.directory))
        return engine::Er_DISKFULL;
    return engine::Er_NOERROR;
}

int pkt_hdr_chk(UploadRun &run, UploadState next, UploadState retry, UploadState final,
                UploadState failure)
{
    if (blockCheck(run) != engine::Er_NOERROR)
        return refuse(run, retry, failure);

    const int code = pkt_chk_cont(run);
    if (code != engine::Er_NOERROR) {
        run.output.reset();
        switch (code) {
        case kForeignTerminal:
            run.us = retry;
            return engine::Er_NOERROR;
        case engine::Er_GENERAL:
        case engine::Er_RCVTIMEOUT:
            return refuse(run, retry, failure);
        default:
            acknowledge(run, EOT, final);
            return code;
        }
    }

    const std::uint8_t expected = run.rcv_serial_no > 0 ? ETB : ETX;
    if (storedTerminator(run) != expected) {
        run.output.reset();
        return refuse(run, retry, failure);
    }
    run.ctx.view.updateProgress(0, run.rcv_serial_no);
    run.acceptedHeader.assign(run.rcv_text.begin(), run.rcv_text.begin() + static_cast<std::ptrdiff_t>(run.rcv_length));
    run.recordsComplete = run.rcv_serial_no == 0;
    acknowledge(run, ACK, run.rcv_serial_no > 0 ? next : final);
    return engine::Er_NOERROR;
}

int pkt_dat_chk(UploadRun &run, UploadState next, UploadState final, UploadState failure)
{
    if (run.rcv_length >= 2 && !idIsOurs(run)) {
        run.us = next;
        return engine::Er_NOERROR;
    }
    if (blockCheck(run) != engine::Er_NOERROR)
        return refuse(run, next, failure);

    const auto &s = run.ctx.settings;
    long b = run.rcv_length >= kRecordOffset ? get_serial_no(run.rcv_text.data() + kSerialOffset) : -1;
    if (b < 0)
        b = run.received + 1;

    const std::size_t fieldGaps = s.fieldCount > 1 ? s.fieldCount - 1 : 0;
    const std::size_t expectedLength = kRecordOffset + s.recordLength + kSeparatorStringLength * fieldGaps + kTail;
    const std::uint8_t terminator = b < run.rcv_serial_no ? ETB : ETX;
    if (run.rcv_length != expectedLength || storedTerminator(run) != terminator)
        return refuse(run, next, failure);

    if (b == run.received && run.received > 0) {
        // Our ACK of this block was lost: acknowledge again, write nothing.
        // A terminal that keeps repeating it is refused like one whose block
        // keeps failing, or it would hold the line for ever.
        if (++run.c_repeat >= kMaxRefusals) {
            run.c_repeat = 0;
            acknowledge(run, EOT, failure);
            return engine::Er_RCVNAK;
        }
        acknowledge(run, ACK, next);
        return engine::Er_NOERROR;
    }
    if (b != run.received + 1)
        return refuse(run, next, failure);

    recordLine(run, run.line);
    int code = run.output ? run.output->appendRecord(run.line) : engine::Er_PATH;
    // Every record is written before the last one is acknowledged, so a
    // write fault reaches the terminal as the EOT that ends a failed run,
    // never after it has closed a run it believes delivered.
    if (code == engine::Er_NOERROR && b >= run.rcv_serial_no)
        code = run.output->writeOut();
    if (code != engine::Er_NOERROR) {
        acknowledge(run, EOT, final);
        return code;
    }
    ++run.received;
    run.ctx.tally.records = static_cast<std::uint32_t>(run.received);
    run.c_repeat = 0;
    run.ctx.view.updateProgress(static_cast<unsigned>(run.received), run.rcv_serial_no);
    run.recordsComplete = run.received >= run.rcv_serial_no;
    acknowledge(run, ACK, run.received < run.rcv_serial_no ? next : final);
    return engine::Er_NOERROR;
}

FieldDefinition fieldDefinitionOf(const UploadRun &run)
{
    const auto &s = run.ctx.settings;
    FieldDefinition fld;
    fld.fileName = s.name + s.extension;
    fld.records = static_cast<unsigned long>(run.rcv_serial_no);
    fld.fieldLengths.assign(s.fieldLengths.begin(), s.fieldLengths.begin() + s.fieldCount);
    return fld;
}

} // namespace zumo::protocol
