#include "received_checks.h"

#include "confined_name.h"
#include "crc16.h"
#include "link_wait.h"
#include "number_field.h"
#include "result.h"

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

namespace {

// Header text at its longest: ID, name, count, 16 field lengths.
constexpr std::size_t kLongestHeaderText = kFieldsOffset + 3 * engine::kMaxFields;

constexpr std::chrono::milliseconds kSessionSlack{60000}; // two silences at the reply limit
constexpr long kAttemptsPerBlock = 3;
constexpr std::chrono::milliseconds kTurnaround{500};
constexpr unsigned kLongestClosingWait = kTicksAfterReply;

// Restarts the reply timer for `ticks`, but never past the phase's limit.
void restartWithinLimit(UploadRun &run, unsigned ticks)
{
    auto &timer = run.ctx.timer;
    if (run.deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*run.deadline - timer.now());
        const auto leftTicks = left.count() <= 0 ? 1 : left / port::TransferTimer::kTick + 1;
        ticks = static_cast<unsigned>(std::min<long long>(ticks, leftTicks));
    }
    timer.restart(ticks);
}

bool limitPassed(const UploadRun &run) { return run.deadline && run.ctx.timer.now() >= *run.deadline; }

// The phase has run out of time: end as an expired wait does.
int endAtLimit(UploadRun &run)
{
    ++run.ctx.tally.timeouts;
    acknowledge(run, EOT, UploadState::UQUIT);
    return engine::Er_RCVTIMEOUT;
}

// After the PC's EOT: the run's time-out when it has one, at most 30 s.
unsigned closingTicks(const UploadRun &run)
{
    const unsigned timeout = run.ctx.settings.timeoutSeconds;
    return timeout == 0 ? kLongestClosingWait : std::min(timeout * 100, kLongestClosingWait);
}

} // namespace

std::chrono::milliseconds sessionLimit(long blocks, std::size_t blockText, std::uint32_t baud)
{
    // Every byte stuffed, DLE and opener, terminator and check; ten bits a byte.
    const std::uint64_t wireBytes = 2 * (blockText + 3) + 2;
    const std::uint64_t bitsPerSecond = baud == 0 ? 300 : baud;
    const std::chrono::milliseconds lineTime(wireBytes * 10 * 1000 / bitsPerSecond);
    return kSessionSlack + std::max(blocks, 1L) * kAttemptsPerBlock * (lineTime + kTurnaround);
}

void startPhaseLimit(UploadRun &run, long blocks, std::size_t blockText)
{
    const auto limit = sessionLimit(blocks, blockText, run.ctx.settings.baudRate);
    run.deadline = run.ctx.timer.now() + limit;
}

void startHeaderPhaseLimit(UploadRun &run) { startPhaseLimit(run, 2, kLongestHeaderText); }

void acknowledge(UploadRun &run, std::uint8_t code, UploadState next)
{
    auto &ctx = run.ctx;
    ctx.timer.stop();
    sendControl(ctx, code, ctx.settings.terminalId);
    run.us = next;
    run.c_nakt = 0;
    if (next >= UploadState::UQUIT)
        return;
    if (code == EOT) {
        // From here the PC only waits for the terminal's EOT, for a fixed time.
        run.eotSent = true;
        ctx.timer.restart(closingTicks(run));
    } else if (!run.eotSent) {
        restartWithinLimit(run, kTicksAfterReply);
    }
}

int accept(UploadRun &run, UploadState next)
{
    if (limitPassed(run))
        return endAtLimit(run);
    acknowledge(run, ACK, next);
    return engine::Er_NOERROR;
}

int refuse(UploadRun &run, UploadState retry, UploadState failure)
{
    if (limitPassed(run))
        return endAtLimit(run);
    auto &ctx = run.ctx;
    sendControl(ctx, NAK, ctx.settings.terminalId);
    restartWithinLimit(run, kTicksAfterReply);
    if (++run.c_nakt < kMaxRefusals) {
        run.us = retry;
        return engine::Er_NOERROR;
    }
    run.c_nakt = 0;
    run.us = failure;
    return engine::Er_RCVNAK;
}

int acknowledgeRepeat(UploadRun &run, UploadState next, UploadState failure)
{
    if (++run.c_repeat >= kMaxRefusals) {
        run.c_repeat = 0;
        acknowledge(run, EOT, failure);
        return engine::Er_RCVNAK;
    }
    return accept(run, next);
}

int prepareDelivery(UploadRun &run)
{
    if (!run.output || !run.output->isOpen())
        return engine::Er_PATH;
    if (run.confined && !mayWriteUnderTerminalName(run))
        return engine::Er_WRONGFILE;
    const FieldDefinition fld = fieldDefinitionOf(run);
    return run.output->prepare(run.fieldDefinitionWanted ? &fld : nullptr);
}

int installDelivery(UploadRun &run)
{
    if (!run.output || !run.output->isPrepared())
        return engine::Er_PATH;
    const auto stillAllowed = [&run] { return mayWriteUnderTerminalName(run); };
    const int code = run.output->install(run.confined ? std::function<bool()>(stillAllowed) : nullptr);
    run.output.reset();
    return code;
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
    if (run.recordsComplete) {
        // An empty file is complete with its header: stored before the ACK.
        if (const int stored = prepareDelivery(run); stored != engine::Er_NOERROR) {
            acknowledge(run, EOT, final);
            return stored;
        }
    } else {
        startPhaseLimit(run, run.rcv_serial_no + 1, kRecordOffset + run.ctx.settings.recordLength);
    }
    return accept(run, run.rcv_serial_no > 0 ? next : final);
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

    if (b == run.received && run.received > 0)
        return acknowledgeRepeat(run, next, failure);
    if (b != run.received + 1)
        return refuse(run, next, failure);

    recordLine(run, run.line);
    int code = run.output ? run.output->appendRecord(run.line) : engine::Er_PATH;
    // Everything is on the disk before the last record is acknowledged, so
    // a full disk or a write fault reaches the terminal as the EOT that ends
    // a failed run, never after it has closed a run it believes delivered.
    if (code == engine::Er_NOERROR && b >= run.rcv_serial_no)
        code = prepareDelivery(run);
    if (code != engine::Er_NOERROR) {
        acknowledge(run, EOT, final);
        return code;
    }
    ++run.received;
    run.ctx.tally.records = static_cast<std::uint32_t>(run.received);
    run.c_repeat = 0;
    run.ctx.view.updateProgress(static_cast<unsigned>(run.received), run.rcv_serial_no);
    run.recordsComplete = run.received >= run.rcv_serial_no;
    return accept(run, run.received < run.rcv_serial_no ? next : final);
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
