// Receiving side: the run's values, the replies, and the checks of every
// complete header or data block.
//
//   blockCheck(run)         0 sound; 99 overflow or fewer than 3 bytes; 51 CRC
//   pkt_hdr_chk(run, ...)   header: check, open the output, reply (ACK, NAK,
//                           EOT or nothing for another terminal's header)
//   pkt_chk_cont(run)       the header's contents, in a fixed order; 0 or
//                           40, 51, 99 (reply only) or 2, 70, 71, 72, 77
//   pkt_dat_chk(run, ...)   data block: check, write the record, reply
//   acknowledge / refuse    ACK or EOT (c_nakt cleared) / NAK (tenth: 53)
//   accept                  ACK within the phase's limit
// The receive buffer holds one block from the terminal ID through the two
// check bytes. Replies carry the PC's own terminal ID.
#pragma once

#include "frame.h"
#include "output_files.h"
#include "run_context.h"

#include <array>
#include <chrono>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zumo::protocol {

enum class UploadState : std::uint8_t {
    S11,   // wait for DLE of the terminal's enquiry
    S12,   // code after DLE
    S13,   // skip the terminal's ID, acknowledge
    S211,  // wait for DLE of the header block
    S212,  // code after DLE
    S221,  // header text
    S222,  // byte after a DLE in the header
    S23,   // header check bytes, then the header check
    S241,  // DLE ENQ in the header phase: its ID
    S242,  // skip an unexpected control message
    S251,  // wait for DLE of a data block
    S252,  // code after DLE
    S261,  // data text
    S262,  // byte after a DLE in a data block
    S27,   // data check bytes, then the data block check
    S281,  // DLE ENQ in the data phase: its ID
    S282,  // skip an unexpected control message
    S311,  // wait for DLE of the closing EOT
    S312,  // code after DLE
    S313,  // the EOT's ID, acknowledge
    S314,  // skip an unexpected message
    UQUIT, // end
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

struct UploadRun {
    explicit UploadRun(RunContext &context) : ctx(context) {}

    RunContext &ctx;
    UploadState us = UploadState::S11;
    unsigned pos = 0; // bytes of an ID or of the check consumed

    std::array<std::uint8_t, kReceiveLimit> rcv_text{};
    std::size_t rcv_length = 0;
    bool overflow = false;

    long rcv_serial_no = 0;
    long received = 0;
    unsigned c_nakt = 0;

    // The PC-side name as the options gave it ("(file)" stays so).
    std::string pcName;
    std::string pcExtension;

    // The name came from the terminal ("(file)"): it is checked again
    // right before the received file replaces anything.
    bool confined = false;
    // Repeats asked for a reply already given (the header before the first
    // record, the block last written, ENQ after the last record); ten end
    // the run like ten refusals.
    unsigned c_repeat = 0;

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
    bool enquiryAtEnd = false;   // DLE ENQ seen while waiting for the EOT
    // The PC has sent EOT: it only waits, for a fixed time, for the
    // terminal's EOT.
    bool eotSent = false;
    // The end of the current phase's limit (see sessionLimit); unset until
    // the call is answered.
    std::optional<port::TransferTimer::Clock::time_point> deadline;

    void clearBuffer()
    {
        rcv_length = 0;
        overflow = false;
    }
    void store(std::uint8_t byte)
    {
        if (rcv_length < rcv_text.size())
            rcv_text[rcv_length++] = byte;
        else
            overflow = true;
    }
};

void acknowledge(UploadRun &run, std::uint8_t code, UploadState next);
// ACK, or, once the phase's limit has passed, EOT and 51 as on a time-out.
int accept(UploadRun &run, UploadState next);
// NAK (the tenth: 53), or past the phase's limit EOT and 51.
int refuse(UploadRun &run, UploadState retry, UploadState failure);

int blockCheck(const UploadRun &run);
int pkt_chk_cont(UploadRun &run);
int pkt_hdr_chk(UploadRun &run, UploadState next, UploadState retry, UploadState final,
                UploadState failure);
int pkt_dat_chk(UploadRun &run, UploadState next, UploadState final, UploadState failure);

// Where the ".FLD" of the received file goes; empty when none is written.
std::string fieldDefinitionPath(const engine::TransferSettings &settings);

// A name announced by the terminal may be written: not reserved, and neither
// the file nor its ".FLD" is something a data file may not replace.
bool mayWriteUnderTerminalName(const UploadRun &run);

// The field definition file for the accepted header and the records so far.
FieldDefinition fieldDefinitionOf(const UploadRun &run);

// The terminal asks again for the reply to a block already acknowledged
// (our ACK was lost): ACK again, or at the tenth time EOT and 53, since a
// terminal that keeps asking would hold the line for ever.
int acknowledgeRepeat(UploadRun &run, UploadState next, UploadState failure);

// Starts the limit of the phase that begins now (see sessionLimit): the
// header phase once the call is answered, the data phase once the header
// is accepted.
void startPhaseLimit(UploadRun &run, long blocks, std::size_t blockText);
void startHeaderPhaseLimit(UploadRun &run);

// All records are in: writes them, the append merge and the ".FLD" to the
// disk before the terminal is told; 0 or the code of the failure.
int prepareDelivery(UploadRun &run);

// The terminal has closed: puts the prepared files in place; 0 or a code.
int installDelivery(UploadRun &run);

} // namespace zumo::protocol
