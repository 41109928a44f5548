/*
 * Builds the texts of the header and data blocks a send transmits, reading the open file through
 * stdio. countRecords runs first: it picks the line end, counts, and rewinds. buildHeader then
 * announces `total` and resets `serialNo`, and each buildData reads the next record from where the
 * last one stopped. Text records go through readLine, which both counting and building use;
 * fixed-length Data records are read raw. The long scans pump the progress view and give up once
 * the abort code is non-zero.
 */
#include "block_text.h"

#include "number_field.h"

#include <cstring>
#include <sys/stat.h>

namespace zumo::protocol {

namespace {

constexpr int kCtrlZ = 0x1A;
// countRecords pumps the view and checks the abort code once per this many lines, starting before
// the first line.
constexpr unsigned kAbortCheckLines = 100;

// Pads a short record: spaces for Data files, '0' for every other type.
std::uint8_t fillerFor(core::FileType type) { return type == core::FileType::Data ? ' ' : '0'; }

} // namespace

SendFile::Line SendFile::readLine(std::uint8_t *out, unsigned limit)
{
    unsigned read = 0; // characters of the line, CR of a closing CR LF included
    int prev = -1;
    int c;
    // `kept` is `read` clamped to `limit`, and `cut` marks a line longer than `limit`. With limit
    // 0, as countRecords calls it, every line reports 0 kept, never -1, so it is still counted.
    const auto kept = [&] { return Line{static_cast<int>(read < limit ? read : limit), read > limit}; };
    while ((c = getc_unlocked(m_file)) != EOF) {
        // In LF mode a CR before the LF stays in the line as data.
        if (c == '\n' && m_lfEnds)
            return kept();
        // The CR was counted and perhaps stored, so dropping it keeps a line of exactly `limit`
        // bytes from looking cut: with limit 5, "ABCDE\r\n" reaches read 6 at the CR and returns 5
        // kept, not cut.
        if (c == '\n' && prev == '\r') {
            --read; // the CR belongs to the line end
            return kept();
        }
        // Bytes past `limit` are counted but not stored.
        if (read < limit && out != nullptr)
            out[read] = static_cast<std::uint8_t>(c);
        ++read;
        prev = c;
    }
    if (std::ferror(m_file))
        return {-2, false};
    // Only at end of file: a final Ctrl-Z is dropped, and a last line holding nothing else reads
    // as end of file.
    if (read > 0 && prev == kCtrlZ)
        --read;
    if (read == 0)
        return {-1, false};
    return kept();
}

bool SendFile::chooseLineEnd()
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::array<char, kChunk> chunk{};
    bool sawLf = false;
    bool sawCrLf = false;
    char last = '\0'; // the byte before the chunk, for a CR LF split across two
    // Reads 64 KiB chunks until a CR LF turns up or a short read ends the file, pumping and
    // checking abort before each chunk.
    while (!sawCrLf) {
        m_ctx.view.pump();
        if (m_ctx.abortCode.load() != 0)
            return false;
        const std::size_t got = std::fread(chunk.data(), 1, kChunk, m_file);
        for (const char *p = chunk.data(), *end = chunk.data() + got;
             (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
            sawLf = true;
            const char before = p == chunk.data() ? last : p[-1];
            if (before == '\r') {
                sawCrLf = true;
                break;
            }
        }
        if (got < kChunk)
            break;
        last = chunk[kChunk - 1];
    }
    if (std::ferror(m_file))
        return false;
    std::rewind(m_file);
    // A file with any CR LF, or with no LF at all, keeps CR LF as the line end.
    m_lfEnds = sawLf && !sawCrLf;
    return true;
}

long SendFile::countRecords()
{
    const auto &s = m_ctx.settings;
    long count = 0;
    if (s.fixedLength) {
        struct stat st { };
        if (fstat(fileno(m_file), &st) != 0)
            return -1;
        const long long size = st.st_size;
        const long long span = s.recordLength + 2;
        // Each record spans recordLength + 2 bytes, and (size - 1) / span is rounded up. With span
        // 12, a 24-byte file gives 2, a 25-byte file also gives 2, and an empty file gives 0.
        long long n = (size - 1) / span;
        if ((size - 1) % span > 0)
            ++n;
        count = n > kTooManyRecords ? kTooManyRecords : static_cast<long>(n);
    } else {
        if (!chooseLineEnd())
            return -1;
        for (;;) {
            if (count % kAbortCheckLines == 0) {
                m_ctx.view.pump();
                if (m_ctx.abortCode.load() != 0)
                    return -1;
            }
            const int len = readLine(nullptr, 0).kept;
            if (len == -1)
                break;
            // A read error also stops the count at kTooManyRecords.
            if (len == -2 || ++count >= kTooManyRecords) {
                count = kTooManyRecords;
                break;
            }
        }
    }
    // Both paths leave the file at its start for the first buildData.
    std::rewind(m_file);
    return count;
}

int SendFile::buildHeader(BlockBuffer &text)
{
    const auto &s = m_ctx.settings;
    std::size_t n = 0;
    text[n++] = DLE;
    text[n++] = SOH;
    text[n++] = s.terminalId[0];
    text[n++] = s.terminalId[1];

    const std::string fileName = s.name + s.extension;
    for (std::size_t i = 0; i < 12; ++i)
        text[n++] = i < fileName.size() ? static_cast<std::uint8_t>(fileName[i]) : ' ';
    // If writeNumber refuses `total`, 0 is returned and the block is left unsealed.
    if (!writeNumber(&text[n], 5, total))
        return 0;
    n += 5;
    if (s.fileType == core::FileType::Data) {
        writeNumber(&text[n], 2, s.fieldCount);
        n += 2;
        for (unsigned i = 0; i < s.fieldCount; ++i) {
            writeNumber(&text[n], 3, s.fieldLengths[i]);
            n += 3;
        }
    }
    // Without Data fields, the sealed header is 2 + 2 + 12 + 5 + 3 = 24 bytes.
    n = sealBlock(text, n);
    // buildData increments before writing, so the first data block carries serial 1.
    serialNo = 0;

    // The tally and result buffer get the unpadded name, cut to 12 bytes; the result buffer also
    // gets a NUL after it.
    const std::size_t len = fileName.size() < 12 ? fileName.size() : 12;
    m_ctx.tally.terminalName.assign(fileName.data(), len);
    if (m_ctx.resultBuffer != nullptr) {
        std::memcpy(m_ctx.resultBuffer, fileName.data(), len);
        m_ctx.resultBuffer[len] = '\0';
    }
    m_ctx.view.showFileName(fileName.substr(0, 12));
    return static_cast<int>(n);
}

std::size_t SendFile::copyRecord(const std::uint8_t *record, std::uint8_t *out) const
{
    // Fields are copied in order with the (empty) separator between them, so
    // the record's bytes go out unchanged.
    const unsigned length = m_ctx.settings.recordLength;
    std::memcpy(out, record, length);
    return length;
}

int SendFile::buildData(BlockBuffer &text)
{
    const auto &s = m_ctx.settings;
    ++serialNo;
    std::size_t n = 0;
    text[n++] = DLE;
    text[n++] = STX;
    text[n++] = s.terminalId[0];
    text[n++] = s.terminalId[1];
    writeNumber(&text[n], 5, serialNo);
    n += 5;

    const unsigned length = s.recordLength;
    std::array<std::uint8_t, core::kMaxRecordSpan + 2> record{};
    // Fixed-length Data records are read raw and must end in CR LF. A short read at end of file
    // gives -2 unless stdio reports an error.
    if (s.fileType == core::FileType::Data && s.fixedLength) {
        const std::size_t want = length + 2;
        const std::size_t got = std::fread(record.data(), 1, want, m_file);
        if (got < want || record[length] != '\r' || record[length + 1] != '\n')
            return std::ferror(m_file) ? -1 : -2;
    } else {
        const Line line = readLine(record.data(), length);
        if (line.kept == -2)
            return -1;
        if (line.cut)
            ++m_ctx.tally.linesCut;
        // At end of file `kept` is 0, so the record is all filler.
        const std::size_t kept = line.kept < 0 ? 0 : static_cast<std::size_t>(line.kept);
        std::memset(record.data() + kept, fillerFor(s.fileType), length - kept);
    }
    n += copyRecord(record.data(), &text[n]);
    // The sealed data block is 9 + recordLength + 3 bytes.
    return static_cast<int>(sealBlock(text, n));
}

} // namespace zumo::protocol
