// Receiving side: the run's values, the replies, and the checks of every
// complete header or data block.
//
//   checkBlockIntegrity(run)  accept, or refuse an overflowed, short or
//                             damaged (CRC) block
//   takeHeader(run)           the header's verdict: parsed (header_fields.h),
//                             the PC name chosen, the output opened, the
//                             space checked, in that order
//   answerHeader(run, ...)    header: check, open the output, reply (ACK, NAK,
//                             EOT or nothing for another terminal's header)
//   answerDataBlock(run, ...) data block: check, write the record, reply
//   acknowledge / refuse      ACK or EOT (refusals cleared) / NAK (tenth: 53)
//   accept                    ACK within the phase's limit
// The functions that reply return the run's result: Er_NOERROR while it
// goes on, else the code it ends with. The receive buffer holds one block
// from the terminal ID through the two check bytes. Replies carry the PC's
// own terminal ID.
#pragma once

#include "block_verdict.h"
#include "frame.h"
#include "header_fields.h"
#include "output_files.h"
#include "run_context.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zumo::protocol {

// What the receiving PC waits for next, in the order of the step table.
enum class ReceiveState : std::uint8_t {
    EnquiryDle,          // DLE of the terminal's enquiry
    EnquiryCode,         // the code after it (ENQ)
    EnquiryId,           // the enquiry's terminal ID; then acknowledge
    HeaderDle,           // DLE opening the header block
    HeaderCode,          // the code after it (SOH)
    HeaderText,          // the header's text
    HeaderTextAfterDle,  // the byte after a DLE in the header
    HeaderCheckBytes,    // the header's check bytes; then the header check
    HeaderEnquiryId,     // the ID of a DLE ENQ in the header phase
    HeaderOtherMessage,  // the rest of an unexpected control message
    DataDle,             // DLE opening a data block
    DataCode,            // the code after it (STX)
    DataText,            // a data block's text
    DataTextAfterDle,    // the byte after a DLE in a data block
    DataCheckBytes,      // the block's check bytes; then the data block check
    DataEnquiryId,       // the ID of a DLE ENQ in the data phase
    DataOtherMessage,    // the rest of an unexpected control message
    ClosingDle,          // DLE of the terminal's closing EOT
    ClosingCode,         // the code after it (EOT)
    ClosingEotId,        // the EOT's terminal ID; then acknowledge
    ClosingOtherMessage, // the rest of an unexpected message
    Done,                // nothing: the run has ended
    Count
};

inline constexpr unsigned kTicksAfterReply = 3000; // 30 s
inline constexpr unsigned kMaxRefusals = 10;

// The limits that bound a receive whatever the terminal sends:
//   after the PC's EOT       the terminal's EOT must come within the run's
//                            time-out (at most 30 s), and nothing restarts
//                            that wait;
//   after the answered call  the header, and for an empty file the closing
//                            EOT, within sessionLimit(2 blocks of the longest
//                            header);
//   after the header         the records and the closing EOT within
//                            sessionLimit(records + 1 blocks of the record).
// No reply restarts the 30 s wait past the current limit.
std::chrono::milliseconds sessionLimit(long blocks, std::size_t blockText, std::uint32_t baud);

struct ReceiveRun {
    explicit ReceiveRun(RunContext &context)
        : ctx(context)
    { }

    RunContext &ctx;
    ReceiveState state = ReceiveState::EnquiryDle;
    unsigned consumed = 0; // bytes of an ID or of the check bytes read

    std::array<std::uint8_t, kReceiveLimit> block{};
    std::size_t blockLength = 0;
    bool overflow = false;

    long announcedRecords = 0; // by the accepted header
    long received = 0;         // records written so far
    unsigned refusals = 0;     // NAKs in a row

    // The PC-side name as the options gave it ("(file)" stays so).
    std::string pcName;
    std::string pcExtension;

    // The name came from the terminal ("(file)"): it is checked again
    // right before the received file replaces anything.
    bool confined = false;
    // Repeats asked for a reply already given (the header before the first
    // record, the block last written, ENQ after the last record); ten end
    // the run like ten refusals.
    unsigned repeats = 0;

    std::unique_ptr<ReceivedFile> output;
    bool fieldDefinitionWanted = false;
    std::vector<std::uint8_t> line; // the file's line of the last record

    // The accepted header as stored, so a repeat of it (our ACK was lost)
    // is recognised before the first record.
    std::vector<std::uint8_t> acceptedHeader;
    bool repeatedHeader = false; // collecting a header in the data phase
    // Set by the ACK that completed the records: the terminal's enquiry
    // while it waits to close gets that ACK again.
    bool recordsComplete = false;
    bool enquiryAtEnd = false; // DLE ENQ seen while waiting for the EOT
    // The PC has sent EOT: it only waits, for a fixed time, for the
    // terminal's EOT.
    bool eotSent = false;
    // The end of the current phase's limit (see sessionLimit); unset until
    // the call is answered.
    std::optional<core::TransferTimer::Clock::time_point> deadline;

    void clearBuffer()
    {
        blockLength = 0;
        overflow = false;
    }
    void store(std::uint8_t byte)
    {
        if (blockLength < block.size())
            block[blockLength++] = byte;
        else
            overflow = true;
    }
};

void acknowledge(ReceiveRun &run, std::uint8_t code, ReceiveState next);
// ACK, or, once the phase's limit has passed, EOT and 51 as on a time-out.
ResultCode accept(ReceiveRun &run, ReceiveState next);
// NAK (the tenth: 53), or past the phase's limit EOT and 51.
ResultCode refuse(ReceiveRun &run, ReceiveState retry, ReceiveState failure);

// Replies as `verdict` says, for any verdict but accept: NAK and `retry`,
// no reply and `retry`, or EOT and `final`.
ResultCode answerNotAccepted(
    ReceiveRun &run, BlockVerdict verdict, ReceiveState retry, ReceiveState final, ReceiveState failure);

BlockVerdict checkBlockIntegrity(const ReceiveRun &run);

// The header in the buffer: its fields, the PC name they lead to, the
// output opened for it and the space it needs. The name is shown and the
// output opened before a fault of the count or the layout is answered.
BlockVerdict takeHeader(ReceiveRun &run);
// The PC name of the file `fields` announce, into the settings: the
// terminal's own name for "(file)", else the options' name, which must
// match it when names are checked and be of its type.
BlockVerdict choosePcName(ReceiveRun &run, const HeaderFields &fields);
// The temporary the records go to, beside the chosen name.
BlockVerdict openOutput(ReceiveRun &run, bool append);
// The announced records must fit on the disk (twice when appending: the
// merge copies the old file).
BlockVerdict checkSpace(const ReceiveRun &run, bool append);

// A whole header: ACK with the output opened (`next` when it announces
// records; an empty file is stored before the ACK and goes to `final`),
// or NAK, no reply, or EOT as its verdict says.
ResultCode answerHeader(
    ReceiveRun &run, ReceiveState next, ReceiveState retry, ReceiveState final, ReceiveState failure);
// A whole data block: its record written and ACK (`final` after the last),
// ACK again for a repeat, no reply for another terminal's, NAK, or EOT
// when the record cannot be stored.
ResultCode answerDataBlock(ReceiveRun &run, ReceiveState next, ReceiveState final, ReceiveState failure);

// Where the ".FLD" of the received file goes; empty when none is written.
std::string fieldDefinitionPath(const core::TransferSettings &settings);

// A name announced by the terminal may be written: not reserved, and neither
// the file nor its ".FLD" is something a data file may not replace.
bool mayWriteUnderTerminalName(const ReceiveRun &run);

// The field definition file for the accepted header and the records so far.
FieldDefinition fieldDefinitionOf(const ReceiveRun &run);

// The terminal asks again for the reply to a block already acknowledged
// (our ACK was lost): ACK again, or at the tenth time EOT and 53, since a
// terminal that keeps asking would hold the line for ever.
ResultCode acknowledgeRepeat(ReceiveRun &run, ReceiveState next, ReceiveState failure);

// Starts the limit of the phase that begins now (see sessionLimit): the
// header phase once the call is answered, the data phase once the header
// is accepted.
void startPhaseLimit(ReceiveRun &run, long blocks, std::size_t blockText);
void startHeaderPhaseLimit(ReceiveRun &run);

// All records are in: writes them, the append merge and the ".FLD" to the
// disk before the terminal is told; 0 or the code of the failure.
ResultCode prepareDelivery(ReceiveRun &run);

// The terminal has closed: puts the prepared files in place; 0 or a code.
ResultCode installDelivery(ReceiveRun &run);

} // namespace zumo::protocol
