// Header and data block texts of a file the PC sends.
//
// SendFile owns the open file and the two counters of a send: `total` (the
// record count announced in the header) and `serialNo` (the last data block
// built). Records are text lines (a line ends only at CR LF; a lone CR or LF
// is data; a final Ctrl-Z is not counted) or, with fixed-length records,
// exactly record length + CR LF bytes. A file with no CR LF at all but with
// LF is read with LF as the line end: taken as CR LF text it would be one
// record, and every other line would be lost without a word. A line longer
// than the record length is cut; each cut line is counted in the run's tally.
//
//   countRecords()   the record count; -1 on abort or when the file
//                    length cannot be read; 32768 for 32768 lines or more.
//                    Chooses the line end (CR LF, or LF for a file without
//                    any CR LF) before counting.
//   buildHeader()    DLE SOH id name(12) count(5)
//                    [fields(2) lengths(3 each)] ETX crc; writes "NAME.EXT"
//                    to the result buffer and the progress view.
//   buildData()      DLE STX id serial(5) record ETX crc;
//                    -1 when the file cannot be read, -2 for a malformed
//                    fixed-length record.
#pragma once

#include "frame.h"
#include "run_context.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace zumo::protocol {

using BlockBuffer = std::array<std::uint8_t, kBlockBufferSize>;

inline constexpr long kTooManyRecords = 32768;

class SendFile {
public:
    SendFile(RunContext &ctx, std::FILE *file)
        : m_ctx(ctx)
        , m_file(file)
    { }

    long countRecords();
    int buildHeader(BlockBuffer &text);
    int buildData(BlockBuffer &text);

    long total = 0;
    long serialNo = 0;

    // True once countRecords found LF line ends and no CR LF.
    bool linesEndAtLf() const { return m_lfEnds; }

private:
    struct Line {
        int kept; // bytes kept; -1 at end of file with nothing read, -2 on a read error
        bool cut; // the line was longer than the limit
    };

    // Reads the next text line into `out`, at most `limit` bytes kept.
    Line readLine(std::uint8_t *out, unsigned limit);
    // Scans the file for CR LF; with none but some LF, lines end at LF.
    // False on abort or a read error.
    bool chooseLineEnd();
    std::size_t copyRecord(const std::uint8_t *record, std::uint8_t *out) const;

    RunContext &m_ctx;
    std::FILE *m_file;
    bool m_lfEnds = false;
};

} // namespace zumo::protocol
