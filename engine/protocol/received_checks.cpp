/*
 * Checks each complete block that the receive state machine has collected, and sends the PC's
 * replies. A header passes the CRC check, is parsed, and then leads to a chosen PC name, an opened
 * output and a space check before it is acknowledged. Acknowledging it starts the data phase's
 * deadline. A data block must carry our ID, the expected length and the next serial before its
 * record line is appended. The last record calls prepareDelivery before its ACK. acknowledge and
 * refuse keep the refusal count, restart the reply timer within the current deadline and switch to
 * a fixed closing wait once the PC has sent EOT; installDelivery then runs at the terminal's EOT.
 */
#include "received_checks.h"

#include "confined_name.h"
#include "crc16.h"
#include "link_wait.h"
#include "number_field.h"

#include "zumo/ascii.h"
#include "zumo/file_io.h"
#include "zumo/name83.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zumo::protocol {

namespace {

using core::FileType;

// Data block layout: ID, serial number, record, terminator and check bytes.
constexpr std::size_t kSerialOffset = 2;
// The ID takes bytes 0–1 and the serial bytes 2–6, so the record text starts at byte 7.
constexpr std::size_t kRecordOffset = 7;

// Uses the context's freeSpace hook when one is set, and otherwise asks freeSpaceOf.
std::uint64_t freeBytes(const RunContext &ctx, const std::string &directory)
{
    if (ctx.freeSpace)
        return ctx.freeSpace(directory);
    return freeSpaceOf(directory);
}

// Fewer than two stored bytes never match; otherwise the first two bytes must equal the settings'
// terminal ID.
bool idIsOurs(const ReceiveRun &run)
{
    const auto &id = run.ctx.settings.terminalId;
    return run.blockLength >= 2 && run.block[0] == id[0] && run.block[1] == id[1];
}

// Reads the byte kTail positions from the end. Both callers reach it only after
// checkBlockIntegrity has accepted the block, and that check refuses blocks shorter than kTail.
std::uint8_t storedTerminator(const ReceiveRun &run) { return run.block[run.blockLength - kTail]; }

// One record as a line, into `line` (reused from block to block, so a record
// costs no allocation): the fields with the separator of the options between
// them (data files only), then CR LF.
void recordLine(const ReceiveRun &run, std::vector<std::uint8_t> &line)
{
    const auto &s = run.ctx.settings;
    const std::uint8_t *record = run.block.data() + kRecordOffset;
    line.clear();
    const bool separate = s.fileType == FileType::Data && s.separatorInUse && s.separatorLength > 0;
    if (!separate) {
        // Without a separator the record is copied whole. With fields of 3 and 4 and separator
        // ",", the record "ABCDEFG" becomes "ABC,DEFG" followed by CR LF.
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

// Empty for any type but data, and for a data file that is itself a ".FLD"; otherwise the same
// drive, directory and name with ".FLD".
std::string fieldDefinitionPath(const core::TransferSettings &s)
{
    if (core::fileTypeOf(s.extension) != FileType::Data || s.extension == ".FLD")
        return {};
    return s.drive + s.directory + s.name + ".FLD";
}

bool mayWriteUnderTerminalName(const ReceiveRun &run)
{
    const auto &s = run.ctx.settings;
    // Both the received file and its ".FLD", when there is one, must pass mayReplace.
    if (isReservedName(s.name + s.extension) || !mayReplace(s.path()))
        return false;
    const std::string fld = fieldDefinitionPath(s);
    return fld.empty() || mayReplace(fld);
}

namespace {

// Header text at its longest: ID, name, count, field count, 16 field lengths.
constexpr std::size_t kLongestHeaderText = 2 + 12 + 5 + 2 + 3 * core::kMaxFields;

// Together with the per-block time below, these values size every phase deadline in sessionLimit.
constexpr std::chrono::milliseconds kSessionSlack{60000}; // two silences at the reply limit
constexpr long kAttemptsPerBlock = 3;
constexpr std::chrono::milliseconds kTurnaround{500};
constexpr unsigned kLongestClosingWait = kTicksAfterReply;

// Restarts the reply timer for `ticks`, but never past the phase's limit.
void restartWithinLimit(ReceiveRun &run, unsigned ticks)
{
    auto &timer = run.ctx.timer;
    if (run.deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*run.deadline - timer.now());
        const auto leftTicks = left.count() <= 0 ? 1 : left / core::TransferTimer::kTick + 1;
        ticks = static_cast<unsigned>(std::min<long long>(ticks, leftTicks));
    }
    timer.restart(ticks);
}

// False until a deadline exists, that is before the call is answered.
bool limitPassed(const ReceiveRun &run) { return run.deadline && run.ctx.timer.now() >= *run.deadline; }

// The phase has run out of time: end as an expired wait does.
ResultCode endAtLimit(ReceiveRun &run)
{
    ++run.ctx.tally.timeouts;
    acknowledge(run, EOT, ReceiveState::Done);
    return Er_RCVTIMEOUT;
}

// After the PC's EOT: the run's time-out when it has one, at most 30 s.
unsigned closingTicks(const ReceiveRun &run)
{
    // For example, a time-out of 10 s gives 1000 ticks, 60 s is capped at kLongestClosingWait
    // (3000), and 0 (no time-out) also gives 3000.
    const unsigned timeout = run.ctx.settings.timeoutSeconds;
    return timeout == 0 ? kLongestClosingWait : std::min(timeout * 100, kLongestClosingWait);
}

} // namespace

// For 11 blocks of 27 text bytes at 9600 baud: wireBytes = 2*30+2 = 62, lineTime = 620000/9600 =
// 64 ms, and the limit is 60000 + 11*3*(64+500) = 78612 ms. A baud of 0 is counted as 300, and
// blocks below 1 as 1.
std::chrono::milliseconds sessionLimit(long blocks, std::size_t blockText, std::uint32_t baud)
{
    // Every byte stuffed, DLE and opener, terminator and check; ten bits a byte.
    const std::uint64_t wireBytes = 2 * (blockText + 3) + 2;
    const std::uint64_t bitsPerSecond = baud == 0 ? 300 : baud;
    const std::chrono::milliseconds lineTime(wireBytes * 10 * 1000 / bitsPerSecond);
    return kSessionSlack + std::max(blocks, 1L) * kAttemptsPerBlock * (lineTime + kTurnaround);
}

void startPhaseLimit(ReceiveRun &run, long blocks, std::size_t blockText)
{
    const auto limit = sessionLimit(blocks, blockText, run.ctx.settings.baudRate);
    run.deadline = run.ctx.timer.now() + limit;
}

// Covers the header and one more block, such as a repeated header or the closing EOT of an empty
// file.
void startHeaderPhaseLimit(ReceiveRun &run) { startPhaseLimit(run, 2, kLongestHeaderText); }

// Clears refusals, so only consecutive NAKs reach kMaxRefusals. Once eotSent is set, later ACKs
// leave the timer alone, so the fixed closing wait is never extended.
void acknowledge(ReceiveRun &run, std::uint8_t code, ReceiveState next)
{
    auto &ctx = run.ctx;
    ctx.timer.stop();
    sendControl(ctx, code, ctx.settings.terminalId);
    run.state = next;
    run.refusals = 0;
    if (next >= ReceiveState::Done)
        return;
    if (code == EOT) {
        // From here the PC only waits for the terminal's EOT, for a fixed time.
        run.eotSent = true;
        ctx.timer.restart(closingTicks(run));
    } else if (!run.eotSent) {
        restartWithinLimit(run, kTicksAfterReply);
    }
}

// The deadline is checked before replying, so a block that completes too late gets EOT and
// Er_RCVTIMEOUT, not ACK.
ResultCode accept(ReceiveRun &run, ReceiveState next)
{
    if (limitPassed(run))
        return endAtLimit(run);
    acknowledge(run, ACK, next);
    return Er_NOERROR;
}

// Does not go through acknowledge, so the refusal count keeps growing. The tenth NAK in a row
// resets it, moves to `failure` and returns Er_RCVNAK.
ResultCode refuse(ReceiveRun &run, ReceiveState retry, ReceiveState failure)
{
    if (limitPassed(run))
        return endAtLimit(run);
    auto &ctx = run.ctx;
    sendControl(ctx, NAK, ctx.settings.terminalId);
    restartWithinLimit(run, kTicksAfterReply);
    if (++run.refusals < kMaxRefusals) {
        run.state = retry;
        return Er_NOERROR;
    }
    run.refusals = 0;
    run.state = failure;
    return Er_RCVNAK;
}

// An accept verdict is treated here like ignore: no reply, and the state goes back to `retry`.
ResultCode answerNotAccepted(
    ReceiveRun &run, BlockVerdict verdict, ReceiveState retry, ReceiveState final, ReceiveState failure)
{
    switch (verdict.kind()) {
    case BlockVerdict::Kind::Accept:
    case BlockVerdict::Kind::Ignore: run.state = retry; return Er_NOERROR;
    case BlockVerdict::Kind::Refuse: return refuse(run, retry, failure);
    case BlockVerdict::Kind::End: break;
    }
    acknowledge(run, EOT, final);
    return verdict.code();
}

// repeats is cleared only by a newly written record, so ten repeats without progress end the run
// with EOT.
ResultCode acknowledgeRepeat(ReceiveRun &run, ReceiveState next, ReceiveState failure)
{
    if (++run.repeats >= kMaxRefusals) {
        run.repeats = 0;
        acknowledge(run, EOT, failure);
        return Er_RCVNAK;
    }
    return accept(run, next);
}

// A confined name is checked again here, because the disk may have changed since the header. The
// field definition is passed only when the header asked for one.
ResultCode prepareDelivery(ReceiveRun &run)
{
    if (!run.output || !run.output->isOpen())
        return Er_PATH;
    if (run.confined && !mayWriteUnderTerminalName(run))
        return Er_WRONGFILE;
    const FieldDefinition fld = fieldDefinitionOf(run);
    return run.output->prepare(run.fieldDefinitionWanted ? &fld : nullptr);
}

// The output is dropped whatever install returns, so a second call gives Er_PATH. The name recheck
// is passed only for confined names.
ResultCode installDelivery(ReceiveRun &run)
{
    if (!run.output || !run.output->isPrepared())
        return Er_PATH;
    const auto stillAllowed = [&run] { return mayWriteUnderTerminalName(run); };
    const ResultCode code = run.output->install(run.confined ? std::function<bool()>(stillAllowed) : nullptr);
    run.output.reset();
    return code;
}

// The CRC is taken over the whole stored block, check bytes included, and must come out 0.
BlockVerdict checkBlockIntegrity(const ReceiveRun &run)
{
    if (run.overflow || run.blockLength < kTail)
        return BlockVerdict::refuse();
    if (crc16(std::span<const std::uint8_t>(run.block.data(), run.blockLength)) != 0)
        return BlockVerdict::refuse();
    return BlockVerdict::accept();
}

// Settings change only on success, except on the "(file)" path, which writes the terminal's name
// before checking it. A file name rule failure gives Er_RCVHEADER, a name mismatch under nameCheck
// gives Er_WRONGFILE, and a type mismatch gives Er_FILENAME.
BlockVerdict choosePcName(ReceiveRun &run, const HeaderFields &fields)
{
    auto &s = run.ctx.settings;
    if (equalsIgnoreCaseAscii(run.pcName + run.pcExtension, "(file)")) {
        s.name = fields.name;
        s.extension = fields.extension;
        run.confined = true;
        if (!mayWriteUnderTerminalName(run))
            return BlockVerdict::end(Er_WRONGFILE);
        return BlockVerdict::accept();
    }
    std::string pcName = run.pcName;
    std::string pcExtension = run.pcExtension;
    if (applyFileNameRule(pcName, pcExtension) != 0)
        return BlockVerdict::end(Er_RCVHEADER);
    if (s.nameCheck && (pcName != fields.name || pcExtension != fields.extension))
        return BlockVerdict::end(Er_WRONGFILE);
    if (core::fileTypeOf(pcExtension) != fields.type)
        return BlockVerdict::end(Er_FILENAME);
    s.name = pcName;
    s.extension = pcExtension;
    return BlockVerdict::accept();
}

// Replaces any earlier output. fileType follows the extension only after the open succeeds.
BlockVerdict openOutput(ReceiveRun &run, bool append)
{
    auto &s = run.ctx.settings;
    run.output = std::make_unique<ReceivedFile>();
    if (const ResultCode code = run.output->open(s.path(), append); code != Er_NOERROR)
        return BlockVerdict::end(code);
    s.fileType = core::fileTypeOf(s.extension);
    return BlockVerdict::accept();
}

BlockVerdict checkSpace(const ReceiveRun &run, bool append)
{
    const auto &s = run.ctx.settings;
    // Each line is the record plus CR LF. For example, 100 records of 20 bytes need 2200 bytes, or
    // 4400 when appending.
    const std::uint64_t needed =
        (append ? 2U : 1U) * (std::uint64_t{s.recordLength} + 2) * static_cast<std::uint64_t>(run.announcedRecords);
    if (needed > freeBytes(run.ctx, s.drive + s.directory))
        return BlockVerdict::end(Er_DISKFULL);
    return BlockVerdict::accept();
}

namespace {

// The accepted header's layout becomes the run's.
void takeLayout(ReceiveRun &run, const HeaderFields &fields)
{
    auto &s = run.ctx.settings;
    run.announcedRecords = fields.records;
    s.recordLength = fields.recordLength;
    s.fieldCount = fields.fieldCount;
    // fieldSum is set only for data files.
    s.fieldSum = fields.type == FileType::Data ? fields.recordLength : 0;
    std::copy_n(fields.fieldLengths.begin(), fields.fieldCount, s.fieldLengths.begin());
    run.fieldDefinitionWanted = fields.type == FileType::Data && s.extension != ".FLD";
}

void showFileName(const ReceiveRun &run)
{
    const auto &s = run.ctx.settings;
    const std::string shown = s.name + s.extension;
    // Copies the name with its terminating NUL.
    if (run.ctx.resultBuffer != nullptr)
        std::memcpy(run.ctx.resultBuffer, shown.c_str(), shown.size() + 1);
    run.ctx.view.showFileName(shown);
}

} // namespace

BlockVerdict takeHeader(ReceiveRun &run)
{
    const ParsedHeader parsed =
        parseHeader(std::span<const std::uint8_t>(run.block.data(), run.blockLength), run.ctx.settings.terminalId);
    // When even the name could not be read, the fault is answered at once, before anything is
    // shown or opened.
    if (!parsed.nameRead())
        return verdictOn(parsed.fault);
    const HeaderFields &fields = parsed.fields;
    run.ctx.tally.terminalName = fields.name + fields.extension;

    if (const BlockVerdict named = choosePcName(run, fields); !named.accepted())
        return named;
    showFileName(run);
    // Appending applies only to data files, whatever the options say.
    const bool append = run.ctx.settings.append && fields.type == FileType::Data;
    if (const BlockVerdict opened = openOutput(run, append); !opened.accepted())
        return opened;
    if (parsed.fault != HeaderFault::None)
        return verdictOn(parsed.fault);
    takeLayout(run, fields);
    return checkSpace(run, append);
}

ResultCode answerHeader(
    ReceiveRun &run, ReceiveState next, ReceiveState retry, ReceiveState final, ReceiveState failure)
{
    BlockVerdict verdict = checkBlockIntegrity(run);
    if (verdict.accepted())
        verdict = takeHeader(run);
    // takeHeader may already have opened the output; the reset below drops it when the terminator
    // is wrong.
    if (verdict.accepted() && storedTerminator(run) != ETX)
        verdict = BlockVerdict::refuse();
    if (!verdict.accepted()) {
        run.output.reset();
        return answerNotAccepted(run, verdict, retry, final, failure);
    }

    run.ctx.view.updateProgress(0, run.announcedRecords);
    // Kept so that a repeat of this header before the first record is recognised and acknowledged
    // again.
    run.acceptedHeader.assign(run.block.begin(), run.block.begin() + static_cast<std::ptrdiff_t>(run.blockLength));
    run.recordsComplete = run.announcedRecords == 0;
    if (run.recordsComplete) {
        // An empty file is complete with its header: stored before the ACK.
        if (const ResultCode stored = prepareDelivery(run); stored != Er_NOERROR) {
            acknowledge(run, EOT, final);
            return stored;
        }
    } else {
        // Counts one block more than the records, to leave time for the closing EOT.
        startPhaseLimit(run, run.announcedRecords + 1, kRecordOffset + run.ctx.settings.recordLength);
    }
    return accept(run, run.announcedRecords > 0 ? next : final);
}

ResultCode answerDataBlock(ReceiveRun &run, ReceiveState next, ReceiveState final, ReceiveState failure)
{
    // A block from another terminal gets no reply, and the run keeps waiting in `next`.
    if (run.blockLength >= 2 && !idIsOurs(run))
        return answerNotAccepted(run, BlockVerdict::ignore(), next, final, failure);
    if (const BlockVerdict sound = checkBlockIntegrity(run); !sound.accepted())
        return answerNotAccepted(run, sound, next, final, failure);

    const auto &s = run.ctx.settings;
    // A serial that is unreadable, or missing because the block is short, is taken as the expected
    // one. The block is then judged by its length alone.
    long serial = run.blockLength >= kRecordOffset ? get_serial_no(run.block.data() + kSerialOffset) : -1;
    if (serial < 0)
        serial = run.received + 1;

    // The fields of a record follow each other with nothing between them.
    const std::size_t expectedLength = kRecordOffset + s.recordLength + kTail;
    if (run.blockLength != expectedLength || storedTerminator(run) != ETX)
        return refuse(run, next, failure);

    // With 4 records received, serial 4 is acknowledged again, serial 5 is written, and serial 7
    // is refused. Serial 0 before any record falls through to the NAK.
    if (serial == run.received && run.received > 0)
        return acknowledgeRepeat(run, next, failure);
    if (serial != run.received + 1)
        return refuse(run, next, failure);

    recordLine(run, run.line);
    ResultCode code = run.output ? run.output->appendRecord(run.line) : Er_PATH;
    // Everything is on the disk before the last record is acknowledged, so
    // a full disk or a write fault reaches the terminal as the EOT that ends
    // a failed run, never after it has closed a run it believes delivered.
    if (code == Er_NOERROR && serial >= run.announcedRecords)
        code = prepareDelivery(run);
    if (code != Er_NOERROR)
        return answerNotAccepted(run, BlockVerdict::end(code), next, final, failure);
    // Counters move only after a successful write, so a refused or failed block does not advance
    // the run.
    ++run.received;
    run.ctx.tally.records = static_cast<std::uint32_t>(run.received);
    run.repeats = 0;
    run.ctx.view.updateProgress(static_cast<unsigned>(run.received), run.announcedRecords);
    run.recordsComplete = run.received >= run.announcedRecords;
    return accept(run, run.received < run.announcedRecords ? next : final);
}

FieldDefinition fieldDefinitionOf(const ReceiveRun &run)
{
    const auto &s = run.ctx.settings;
    FieldDefinition fld;
    fld.fileName = s.name + s.extension;
    // Takes the count announced by the header, not the records received so far.
    fld.records = static_cast<unsigned long>(run.announcedRecords);
    fld.fieldLengths.assign(s.fieldLengths.begin(), s.fieldLengths.begin() + s.fieldCount);
    return fld;
}

} // namespace zumo::protocol
