// The terminal sends: it calls the PC, then sends the header and the records.
#include "terminal.h"
#include "wire_parser.h"

#include "frame.h"
#include "number_field.h"
#include "zumo/ascii.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace norvisim {

using namespace zumo::protocol;

namespace {

constexpr int kNakLimit = 10; // the PC gives up after ten NAKs as well

std::string fitted(std::string text, std::size_t length, char filler)
{
    text.resize(length, filler);
    return text;
}

} // namespace

std::string prepareSendFile(const Options &options, SendFile &out)
{
    std::string bytes;
    std::FILE *in = std::fopen(options.sendFile.c_str(), "rb");
    if (!in)
        return "cannot read " + options.sendFile;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.append(chunk, n);
    const bool readOk = !std::ferror(in);
    std::fclose(in);
    if (!readOk)
        return "cannot read " + options.sendFile;

    const std::string base = zumo::upperAscii(std::filesystem::path(options.sendFile).filename().string());
    const std::string ext = zumo::upperAscii(std::filesystem::path(options.sendFile).extension().string());
    out.nameField = fitted(options.name.value_or(base), 12, ' ');
    out.displayName = out.nameField.substr(0, out.nameField.find_last_not_of(' ') + 1);

    std::size_t recordLength = 0;
    char filler = ' ';
    if (ext == ".PD3") {
        recordLength = 128;
        filler = '0';
    } else if (ext == ".EX3" || ext == ".FN3") {
        recordLength = 130;
        filler = '0';
    } else {
        if (options.fields.empty())
            return "--fields is required to send a data file";
        int sum = 0;
        for (const int f : options.fields)
            sum += f;
        if (sum + static_cast<int>(options.fields.size()) > 255)
            return "the fields are longer than a record may be";
        recordLength = static_cast<std::size_t>(sum);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02zu", options.fields.size());
        out.headerFields = digits;
        out.traceFields.clear();
        for (const int f : options.fields) {
            std::snprintf(digits, sizeof digits, "%03d", f);
            out.headerFields += digits;
            out.traceFields += (out.traceFields.empty() ? "" : ",") + std::to_string(f);
        }
    }
    if (options.headerFields) {
        out.headerFields = *options.headerFields;
        out.traceFields = "raw:" + *options.headerFields;
    }

    // One record per text line, ended by LF or CR LF.
    out.records.clear();
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r' && end < bytes.size())
            --stop;
        out.records.push_back(fitted(bytes.substr(start, stop - start), recordLength, filler));
        start = next;
    }
    if (out.records.size() > 32767)
        return "more than 32767 records";
    out.announced = options.records.value_or(static_cast<long>(out.records.size()));
    return {};
}

// One transfer the terminal sends: calling the PC, the blocks each until
// acknowledged, then the closing EOT.
class Terminal::Sender {
public:
    Sender(Terminal &terminal, const SendFile &file);
    Outcome run();

private:
    // Empty when the step went through, else the reason the transfer ends.
    using Reason = std::string;

    Outcome fail(const std::string &reason);
    Reason lostReason() const;
    std::optional<Message> nextControl(Clock::time_point deadline);
    bool silentTooLong() const;
    Outcome fallSilent(const std::string &reason);
    Outcome keepSending(const std::vector<std::uint8_t> &last);
    Outcome ended(const Reason &reason);
    std::vector<std::uint8_t> controlWire(std::uint8_t code) const;

    std::optional<Outcome> call();
    std::vector<std::uint8_t> buildBlock(
        std::uint16_t blockId, const std::string &body, std::uint8_t kind, bool badCrc) const;
    void traceBlock(long no, std::uint8_t kind, std::uint16_t blockId, bool badCrc);
    void sendForeignBlockOnce(long no, const std::string &body, std::uint8_t kind);
    Reason exchange(long no, const std::string &body, std::uint8_t kind);
    Reason exchangeRepeated(long no, const std::string &body, std::uint8_t kind);
    std::optional<Outcome> askAtEnd();
    Outcome close();

    Terminal &m_terminal;
    const Options &m_options;
    Line &m_line;
    Trace &m_trace;
    const SendFile &m_file;
    Outcome m_out;
    WireParser m_parser;
    const std::uint16_t m_id;
    const std::chrono::seconds m_timeout;
    Clock::time_point m_lastByte = Clock::now();
    long m_badCrcOnceLeft;
    bool m_foreignSent = false;
    long m_sent = 0;
    std::optional<std::vector<std::uint8_t>> m_ignoredEotWith; // set by exchange()
};

Terminal::Sender::Sender(Terminal &terminal, const SendFile &file)
    : m_terminal(terminal)
    , m_options(terminal.m_options)
    , m_line(terminal.m_line)
    , m_trace(terminal.m_trace)
    , m_file(file)
    , m_id(m_options.id)
    , m_timeout(m_options.timeoutSeconds)
    , m_badCrcOnceLeft(m_options.badCrcOnce ? 1 : 0)
{
    m_out.started = true;
    m_out.name = file.displayName;
    terminal.m_haveReply = false;
}

Outcome Terminal::Sender::fail(const std::string &reason)
{
    m_out.ok = false;
    m_out.reason = reason;
    return m_out;
}

Terminal::Sender::Reason Terminal::Sender::lostReason() const
{
    if (Line::stopRequested())
        return "interrupted";
    if (m_line.failed())
        return "line-error";
    return "timeout";
}

// Next control message from the PC by `deadline`; nothing on time-out or
// when the PC has been silent for the whole time-out.
std::optional<Message> Terminal::Sender::nextControl(Clock::time_point deadline)
{
    for (;;) {
        const std::optional<std::uint8_t> byte = m_line.readByte(std::min(deadline, m_lastByte + m_timeout));
        if (!byte)
            return std::nullopt;
        m_lastByte = std::max(m_lastByte, m_line.lastReadTime());
        std::optional<Message> m = m_parser.feed(*byte);
        if (!m)
            continue;
        m_line.awaitArrival();
        if (m->kind != Message::Kind::Control) {
            m_trace.line("rx BAD unexpected block");
            continue;
        }
        if (m_trace.on())
            m_trace.line(std::string("rx ") + controlName(m->code) + " " + hexId(m->id));
        return m;
    }
}

bool Terminal::Sender::silentTooLong() const
{
    return Clock::now() >= m_lastByte + m_timeout || Line::stopRequested() || m_line.failed();
}

// Falls silent until the PC gives up with EOT (unanswered) or goes quiet.
Outcome Terminal::Sender::fallSilent(const std::string &reason)
{
    for (;;) {
        const std::optional<Message> m = nextControl(Clock::time_point::max());
        if (!m || m->code == EOT)
            return fail(reason);
    }
}

// --ignore-pc-eot: the PC's EOT is not taken for an answer; what was sent
// last goes out again every 100 ms until the PC has been silent for the
// whole time-out (or the line fails).
Outcome Terminal::Sender::keepSending(const std::vector<std::uint8_t> &last)
{
    m_trace.line("tx ignoring the PC's EOT");
    for (;;) {
        if (!m_line.write(last))
            return fail(lostReason());
        if (!nextControl(Clock::now() + std::chrono::milliseconds(100)) && silentTooLong())
            return fail("ignored-eot");
    }
}

Outcome Terminal::Sender::ended(const Reason &reason)
{
    return m_ignoredEotWith ? keepSending(*m_ignoredEotWith) : fail(reason);
}

std::vector<std::uint8_t> Terminal::Sender::controlWire(std::uint8_t code) const
{
    return {DLE, code, static_cast<std::uint8_t>(m_id >> 8), static_cast<std::uint8_t>(m_id & 0xFF)};
}

// Calling: ENQ every second until the PC acknowledges with our ID. An ENQ
// still unread on a pty is not repeated, so calls do not pile up while no
// PC has the line open. Returns the outcome when the PC never answered.
std::optional<Outcome> Terminal::Sender::call()
{
    for (bool linked = false; !linked;) {
        if (!m_line.peerHasUnread())
            m_terminal.sendControl(ENQ, m_id);
        const Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        while (!linked) {
            const std::optional<Message> m = nextControl(next);
            if (!m) {
                if (silentTooLong())
                    return fail(lostReason());
                break;
            }
            // The PC refuses only after it has answered a call, so its NAK
            // means our call got through and its ACK was lost on the line.
            linked = (m->code == ACK || m->code == NAK) && m->id == m_id;
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> Terminal::Sender::buildBlock(
    std::uint16_t blockId, const std::string &body, std::uint8_t kind, bool badCrc) const
{
    std::vector<std::uint8_t> text;
    text.reserve(body.size() + 8);
    text.push_back(DLE);
    text.push_back(kind);
    text.push_back(static_cast<std::uint8_t>(blockId >> 8));
    text.push_back(static_cast<std::uint8_t>(blockId & 0xFF));
    text.insert(text.end(), body.begin(), body.end());
    text.resize(text.size() + 3);
    sealBlock(text, text.size() - 3);
    if (badCrc)
        text[text.size() - 2] ^= 0x5A;
    std::vector<std::uint8_t> wire(text.size() * 2);
    wire.resize(frameBlock(text, wire));
    return wire;
}

void Terminal::Sender::traceBlock(long no, std::uint8_t kind, std::uint16_t blockId, bool badCrc)
{
    if (!m_trace.on())
        return;
    const std::string line = kind == SOH ? "tx HEADER " + hexId(blockId) + " " + m_file.displayName + " " +
            std::to_string(m_file.announced) + " " + m_file.traceFields
                                         : "tx DATA " + hexId(blockId) + " " + std::to_string(no);
    m_trace.line(badCrc ? line + " bad-crc" : line);
}

// --foreign-id-block: block `no` goes once under another ID first. The PC
// ignores it without an answer, so the terminal goes straight on.
void Terminal::Sender::sendForeignBlockOnce(long no, const std::string &body, std::uint8_t kind)
{
    if (m_options.foreignIdBlock != no || m_foreignSent)
        return;
    m_foreignSent = true;
    const std::uint16_t other = m_id ^ 0xFFFF;
    m_terminal.thinkTime();
    traceBlock(no, kind, other, false);
    m_line.write(buildBlock(other, body, kind, false));
}

// Sends one block and waits for its ACK.
Terminal::Sender::Reason Terminal::Sender::exchange(long no, const std::string &body, std::uint8_t kind)
{
    sendForeignBlockOnce(no, body, kind);
    const std::vector<std::uint8_t> good = buildBlock(m_id, body, kind, false);
    // A reply takes at most the block's line time plus a turnaround.
    const auto replyWait = std::chrono::seconds(1) +
        (m_options.baud > 0 ? std::chrono::milliseconds(good.size() * 10000 / m_options.baud)
                            : std::chrono::milliseconds(0));
    int naks = 0;
    bool resend = true;
    for (;;) {
        if (resend) {
            bool bad = m_options.badCrc == no;
            if (m_options.badCrcOnce == no && m_badCrcOnceLeft > 0) {
                bad = true;
                --m_badCrcOnceLeft;
            }
            m_terminal.thinkTime();
            traceBlock(no, kind, m_id, bad);
            if (!m_line.write(bad ? buildBlock(m_id, body, kind, true) : good))
                return lostReason();
            resend = false;
        }
        const std::optional<Message> m = nextControl(Clock::now() + replyWait);
        if (!m) {
            if (silentTooLong())
                return lostReason();
            // No answer: ask for the last reply again.
            m_terminal.sendControl(ENQ, m_id);
            continue;
        }
        // Not for this terminal, or the line made it up (a byte inserted
        // after DLE reads as DLE EOT with the ACK's bytes as its ID): the
        // PC's EOT carries our ID like its other replies.
        if (m->id != m_id)
            continue;
        switch (m->code) {
        case ACK: return {};
        case NAK:
            if (++naks >= kNakLimit) {
                m_terminal.sendControl(EOT, m_id);
                nextControl(Clock::now() + std::chrono::seconds(2)); // the PC's ACK
                return "nak-limit";
            }
            resend = true;
            break;
        case EOT:
            if (m_options.ignorePcEot) {
                m_ignoredEotWith = good;
                return "ignored-eot";
            }
            m_terminal.sendControl(EOT, m_id);
            return "peer-eot";
        default: break; // WAIT or stray ENQ: keep waiting
        }
    }
}

// The block, then --repeat-count times again when it is --repeat-block.
Terminal::Sender::Reason Terminal::Sender::exchangeRepeated(long no, const std::string &body, std::uint8_t kind)
{
    if (Reason r = exchange(no, body, kind); !r.empty())
        return r;
    for (long again = 0; m_options.repeatBlock == no && again < m_options.repeatCount; ++again)
        if (Reason r = exchange(no, body, kind); !r.empty())
            return r;
    return {};
}

// --enq-at-end: ask for the last reply again and again before closing.
std::optional<Outcome> Terminal::Sender::askAtEnd()
{
    for (long asked = 0; asked < m_options.enqAtEnd; ++asked) {
        m_terminal.sendControl(ENQ, m_id);
        const std::optional<Message> m = nextControl(Clock::now() + std::chrono::seconds(1));
        if (!m && silentTooLong())
            return fail(lostReason());
        if (m && m->code == EOT) {
            if (m_options.ignorePcEot)
                return keepSending(controlWire(ENQ));
            m_terminal.sendControl(EOT, m_id);
            return fail("peer-eot");
        }
    }
    return std::nullopt;
}

// Closing: EOT until the PC acknowledges it.
Outcome Terminal::Sender::close()
{
    const bool early = m_sent < static_cast<long>(m_file.records.size());
    for (;;) {
        m_terminal.sendControl(EOT, m_id);
        const Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            const std::optional<Message> m = nextControl(next);
            if (!m) {
                if (silentTooLong())
                    return fail(early ? "eot-after" : lostReason());
                break;
            }
            if (m->code == ACK && m->id == m_id) {
                if (early)
                    return fail("eot-after");
                m_out.ok = true;
                m_out.records = m_sent;
                return m_out;
            }
            if (m->code == EOT) {
                if (m_options.ignorePcEot)
                    return keepSending(controlWire(EOT));
                return fail(early ? "eot-after" : "peer-eot");
            }
        }
    }
}

Outcome Terminal::Sender::run()
{
    if (std::optional<Outcome> unanswered = call())
        return *unanswered;

    std::string count(5, '0');
    writeNumber(reinterpret_cast<std::uint8_t *>(count.data()), 5, m_file.announced);
    if (Reason r = exchangeRepeated(0, m_file.nameField + count + m_file.headerFields, SOH); !r.empty())
        return ended(r);

    for (const std::string &record : m_file.records) {
        if (m_options.eotAfter && m_sent >= *m_options.eotAfter)
            break;
        if (m_options.stopAfter && m_sent >= *m_options.stopAfter)
            return fallSilent("stopped");
        ++m_sent;
        std::string body(5, '0');
        writeNumber(reinterpret_cast<std::uint8_t *>(body.data()), 5, m_sent);
        body += record;
        if (Reason r = exchangeRepeated(m_sent, body, STX); !r.empty())
            return ended(r);
    }
    if (m_options.noEot)
        return fallSilent("no-eot");
    if (std::optional<Outcome> answered = askAtEnd())
        return *answered;
    return close();
}

Outcome Terminal::sendOne(const SendFile &file) { return Sender(*this, file).run(); }

} // namespace norvisim
