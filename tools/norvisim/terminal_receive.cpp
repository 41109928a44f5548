// The terminal receives: the PC sends the header and the records.
#include "terminal.h"
#include "wire_parser.h"

#include "crc16.h"
#include "frame.h"
#include "number_field.h"
#include "zumo/ascii.h"
#include "zumo/file_io.h"
#include "zumo/name83.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace norvisim {

using namespace zumo::protocol;

namespace {

enum class Phase : std::uint8_t {
    Contact, // waiting for the PC's ENQ
    Header,  // link up, waiting for the header
    Data,    // waiting for data blocks
    Final,   // every record in, waiting for the PC's EOT
    Closing, // the terminal refused with EOT, waiting for the PC's EOT
    Mute,    // fallen silent (--silent, --wait-at): only the PC's EOT ends it
};

struct Header {
    std::string name;
    long records = 0;
    std::vector<int> fields;
    std::size_t recordLength = 0;
};

// The 12-character name field: an 8.3 name padded with blanks. Anything else
// is refused, which also keeps the name a plain file name inside DIR.
bool parseName(const std::uint8_t *field, std::string &name)
{
    std::size_t i = 0;
    name.clear();
    if (!zumo::isNameFieldChar(field[0]) || field[0] == '-')
        return false;
    while (i < 12 && i < 8 && zumo::isNameFieldChar(field[i]))
        name += static_cast<char>(field[i++]);
    if (i < 12 && field[i] == '.') {
        name += '.';
        ++i;
        std::size_t ext = 0;
        while (i < 12 && ext < 3 && zumo::isNameFieldChar(field[i])) {
            name += static_cast<char>(field[i++]);
            ++ext;
        }
    }
    for (; i < 12; ++i)
        if (field[i] != ' ')
            return false;
    return true;
}

std::string extensionOf(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : zumo::upperAscii(std::string_view(name).substr(dot));
}

std::size_t programRecordLength(const std::string &name)
{
    const std::string ext = extensionOf(name);
    if (ext == ".PD3")
        return 128;
    if (ext == ".EX3" || ext == ".FN3")
        return 130;
    return 0;
}

std::string joinFields(const std::vector<int> &fields)
{
    if (fields.empty())
        return "-";
    std::string text;
    for (const int f : fields)
        text += (text.empty() ? "" : ",") + std::to_string(f);
    return text;
}

// Writes the file under a temporary name and renames it, so DIR never holds
// a partial file.
bool writeReceived(const std::string &dir, const std::string &name, const std::string &content)
{
    const std::filesystem::path target = std::filesystem::path(dir) / name;
    std::string pattern = (std::filesystem::path(dir) / ("." + name + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file private; give it the usual permissions.
    fchmod(fd, zumo::modeFromUmask());
    bool ok = zumo::writeAll(fd, content.data(), content.size()) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

} // namespace

// One transfer the terminal receives: the state between the PC's bytes and
// the handlers of each message.
class Terminal::Receiver {
public:
    explicit Receiver(Terminal &terminal);
    Outcome run();

private:
    // What a control message or a block does to the transfer: go on, or end
    // it with the outcome.
    using Next = std::optional<Outcome>;

    Outcome fail(const std::string &reason);
    void reply(std::uint8_t code);
    void refuse(const std::string &why);
    bool faultAnswer(long no);
    bool blockSound(const Message &m);
    bool acceptedId(std::uint16_t id) const { return id == m_acceptedIds[0] || id == m_acceptedIds[1]; }

    Next onControl(const Message &m);
    void onEnquiry();
    Next onEot();
    Next onBlock(const Message &m);
    void onHeader(const Message &m);
    // Reads a header's fields; false when it was refused for its length.
    bool parseHeader(const std::vector<std::uint8_t> &t, Header &h, bool &nameOk, std::string &bad);
    void onData(const Message &m);
    void traceHeader(std::uint16_t id, const Header &h);

    Terminal &m_terminal;
    const Options &m_options;
    Line &m_line;
    Trace &m_trace;
    Outcome m_out;
    WireParser m_parser;
    Phase m_phase;
    std::string m_failReason;
    Header m_header;
    std::vector<std::uint8_t> m_headerText;
    long m_received = 0;
    std::string m_content;
    long m_enqCount = 0;
    long m_nakFaults = 0;
    bool m_blockBegun = false; // a block started since the last reply
    bool m_finalAcked;         // the transfer before ended with our final ACK
    std::chrono::seconds m_timeout;
    Clock::time_point m_lastByte{};
    std::uint16_t m_acceptedIds[2];
};

Terminal::Receiver::Receiver(Terminal &terminal)
    : m_terminal(terminal)
    , m_options(terminal.m_options)
    , m_line(terminal.m_line)
    , m_trace(terminal.m_trace)
    , m_phase(m_options.silent ? Phase::Mute : Phase::Contact)
    , m_failReason(m_options.silent ? "silent" : "")
    , m_finalAcked(std::exchange(terminal.m_finalAcked, false))
    , m_timeout(m_options.timeoutSeconds)
    , m_acceptedIds{m_options.id, terminal.replyId()}
{
    terminal.m_haveReply = false;
}

Outcome Terminal::Receiver::fail(const std::string &reason)
{
    m_out.ok = false;
    m_out.reason = reason;
    return m_out;
}

void Terminal::Receiver::reply(std::uint8_t code)
{
    m_blockBegun = false;
    m_terminal.sendControl(code, m_terminal.replyId());
}

void Terminal::Receiver::refuse(const std::string &why)
{
    m_trace.line("rx BAD " + why);
    reply(NAK);
}

// A fault may answer block `no` in place of the ACK; true if it did.
bool Terminal::Receiver::faultAnswer(long no)
{
    if (m_options.nakBlock == no && (m_options.nakCount < 0 || m_nakFaults < m_options.nakCount)) {
        ++m_nakFaults;
        reply(NAK);
        return true;
    }
    if (m_options.waitAt == no) {
        reply(WAIT);
        m_phase = Phase::Mute;
        m_failReason = "wait-at";
        return true;
    }
    if (m_options.eotAt == no) {
        reply(EOT);
        m_phase = Phase::Closing;
        m_failReason = "eot-at";
        return true;
    }
    return false;
}

// Common checks of a complete block; false if it was answered or ignored.
bool Terminal::Receiver::blockSound(const Message &m)
{
    if (m.overflow) {
        refuse("overflow");
        return false;
    }
    if (m.text.size() < 3 || crc16(m.text) != 0) {
        refuse("crc");
        return false;
    }
    const std::uint16_t id = static_cast<std::uint16_t>(m.text[0] << 8 | m.text[1]);
    if (!acceptedId(id)) {
        // Not meant for this terminal: no answer, as on a shared line.
        m_trace.line("rx BAD id " + hexId(id));
        return false;
    }
    return true;
}

void Terminal::Receiver::traceHeader(std::uint16_t id, const Header &h)
{
    m_trace.line(
        "rx HEADER " + hexId(id) + " " + h.name + " " + std::to_string(h.records) + " " + joinFields(h.fields));
}

bool Terminal::Receiver::parseHeader(const std::vector<std::uint8_t> &t, Header &h, bool &nameOk, std::string &bad)
{
    const std::size_t n = t.size();
    nameOk = parseName(&t[2], h.name);
    if (!nameOk) {
        h.name.clear();
        for (std::size_t i = 2; i < 14; ++i)
            h.name += (t[i] >= 0x21 && t[i] <= 0x7E) ? static_cast<char>(t[i]) : '_';
    }
    h.records = get_serial_no(&t[14]);
    h.recordLength = programRecordLength(h.name);
    if (h.recordLength > 0)
        return n == 22;
    if (n <= 24)
        return false;
    const int count = get_ddigits(&t[19], 2);
    if (count < 1 || count > 16) {
        bad = "field count";
        return true;
    }
    if (n != 21 + 3 * static_cast<std::size_t>(count) + 3)
        return false;
    for (int i = 0; i < count; ++i) {
        const int len = get_ddigits(&t[21 + 3 * static_cast<std::size_t>(i)], 3);
        if (len < 1) {
            bad = "field length";
            break;
        }
        h.fields.push_back(len);
        h.recordLength += static_cast<std::size_t>(len);
    }
    if (bad.empty() && h.recordLength + h.fields.size() > 255)
        bad = "field sum";
    return true;
}

void Terminal::Receiver::onHeader(const Message &m)
{
    if (m_phase == Phase::Data && m_received == 0 && m.text == m_headerText) {
        traceHeader(m_terminal.replyId(), m_header);
        reply(ACK); // our ACK was lost: acknowledge again
        return;
    }
    if (m_phase != Phase::Header) {
        refuse("unexpected header");
        return;
    }
    if (!blockSound(m))
        return;
    const std::vector<std::uint8_t> &t = m.text;
    if (t.size() < 22) {
        refuse("length");
        return;
    }
    Header h;
    bool nameOk = false;
    std::string bad;
    if (!parseHeader(t, h, nameOk, bad)) {
        refuse("length");
        return;
    }
    traceHeader(static_cast<std::uint16_t>(t[0] << 8 | t[1]), h);
    if (!nameOk)
        bad = "name";
    else if (h.records < 0)
        bad = "record count";
    if (!bad.empty()) {
        // A header the terminal cannot store: end the transfer.
        m_trace.line("rx BAD header " + bad);
        reply(EOT);
        m_phase = Phase::Closing;
        m_failReason = "bad-header";
        return;
    }
    if (faultAnswer(0))
        return;
    m_header = h;
    m_headerText = m.text;
    m_out.name = h.name;
    m_received = 0;
    m_content.clear();
    reply(ACK);
    m_phase = h.records > 0 ? Phase::Data : Phase::Final;
}

void Terminal::Receiver::onData(const Message &m)
{
    if (m_phase != Phase::Data && m_phase != Phase::Final) {
        refuse("unexpected data");
        return;
    }
    if (!blockSound(m))
        return;
    const std::vector<std::uint8_t> &t = m.text;
    if (t.size() < 10) {
        refuse("length");
        return;
    }
    const long serial = get_serial_no(&t[2]);
    if (m_trace.on())
        m_trace.line("rx DATA " + hexId(static_cast<std::uint16_t>(t[0] << 8 | t[1])) + " " + std::to_string(serial));
    if (t.size() != 2 + 5 + m_header.recordLength + 3) {
        refuse("length");
        return;
    }
    if (serial >= 1 && serial == m_received) {
        reply(ACK); // a repeat of the block just stored: its ACK was lost
        return;
    }
    if (serial < 1 || serial != m_received + 1 || m_received >= m_header.records) {
        refuse("serial " + std::to_string(serial));
        return;
    }
    if (faultAnswer(serial))
        return;
    m_content.append(reinterpret_cast<const char *>(&t[7]), m_header.recordLength);
    m_content += "\r\n";
    ++m_received;
    reply(ACK);
    if (m_received == m_header.records)
        m_phase = Phase::Final;
}

void Terminal::Receiver::onEnquiry()
{
    ++m_enqCount;
    if (m_phase == Phase::Mute || m_enqCount <= m_options.ignoreEnq)
        return;
    if (m_phase == Phase::Contact) {
        reply(ACK);
        m_phase = Phase::Header;
    } else if (m_blockBegun || !m_terminal.m_haveReply) {
        reply(NAK); // the block it asks about never arrived whole
    } else {
        // Asked for the last reply again: it was lost on the line.
        const auto &last = m_terminal.m_lastReply;
        m_terminal.thinkTime();
        m_trace.line(std::string("tx ") + controlName(last[1]) + " " +
            hexId(static_cast<std::uint16_t>(last[2] << 8 | last[3])));
        m_line.write(last);
    }
}

Terminal::Receiver::Next Terminal::Receiver::onEot()
{
    if (m_phase == Phase::Contact) {
        // Left over from an earlier transfer; if that one ended with our
        // ACK, the PC repeats its EOT because the ACK was lost: give it
        // again.
        if (m_finalAcked)
            reply(ACK);
        return std::nullopt;
    }
    if (m_phase == Phase::Mute)
        return fail(m_failReason);
    if (m_phase != Phase::Final) {
        reply(ACK);
        return fail(m_phase == Phase::Closing ? m_failReason : "peer-eot");
    }
    const bool written = writeReceived(m_options.receiveDir, m_header.name, m_content);
    if (m_options.noFinalAck) {
        // The PC repeats its EOT until it gives up; swallow those so they
        // do not reach the next transfer.
        while (m_line.readByte(Clock::now() + std::chrono::milliseconds(1500)))
            ;
    } else {
        reply(ACK);
        m_terminal.m_finalAcked = true;
    }
    if (!written)
        return fail("write-error");
    m_out.ok = true;
    m_out.records = m_received;
    return m_out;
}

Terminal::Receiver::Next Terminal::Receiver::onControl(const Message &m)
{
    if (m_trace.on())
        m_trace.line(std::string("rx ") + controlName(m.code) + " " + hexId(m.id));
    const bool records = m_phase == Phase::Data || m_phase == Phase::Final || m_phase == Phase::Closing;
    if (records && !acceptedId(m.id)) {
        // Once records flow the PC calls us by our ID; anything else is
        // another terminal's, or record bytes whose block opener the line
        // damaged: answering would acknowledge a lost block. Before the
        // header it may be the PC that took a damaged ID from our ACK, and
        // our answer shows the right one.
        return std::nullopt;
    }
    if (m.code == ENQ)
        onEnquiry();
    else if (m.code == EOT)
        return onEot();
    return std::nullopt;
}

Terminal::Receiver::Next Terminal::Receiver::onBlock(const Message &m)
{
    if (m_phase == Phase::Mute) {
        m_trace.line(std::string(m.kind == Message::Kind::Header ? "rx HEADER" : "rx DATA") + " (unanswered)");
        return std::nullopt;
    }
    if (m_phase == Phase::Closing || m_phase == Phase::Contact) {
        m_trace.line("rx BAD unexpected block");
        return std::nullopt;
    }
    if (m.kind == Message::Kind::Header)
        onHeader(m);
    else
        onData(m);
    return std::nullopt;
}

Outcome Terminal::Receiver::run()
{
    for (;;) {
        const Clock::time_point deadline = m_out.started ? m_lastByte + m_timeout : Clock::time_point::max();
        const std::optional<std::uint8_t> byte = m_line.readByte(deadline);
        if (!byte) {
            if (Line::stopRequested())
                return m_out.started ? fail("interrupted") : m_out;
            if (m_line.failed())
                return fail("line-error");
            return fail(m_failReason.empty() ? "timeout" : m_failReason);
        }
        m_out.started = true;
        m_lastByte = std::max(m_line.lastReadTime(), m_lastByte);
        const std::optional<Message> message = m_parser.feed(*byte);
        if (m_parser.inBlock())
            m_blockBegun = true;
        if (!message)
            continue;
        m_line.awaitArrival();
        Next ended;
        switch (message->kind) {
        case Message::Kind::Abandoned: m_trace.line("rx BAD abandoned block"); break;
        case Message::Kind::Control: ended = onControl(*message); break;
        default: ended = onBlock(*message); break;
        }
        if (ended)
            return *ended;
    }
}

Outcome Terminal::receiveOne() { return Receiver(*this).run(); }

void Terminal::answerRepeatedEot(Clock::duration quiet)
{
    if (!m_finalAcked)
        return;
    const std::uint16_t acceptedIds[2] = {m_options.id, replyId()};
    WireParser parser;
    Clock::time_point deadline = Clock::now() + quiet;
    while (const std::optional<std::uint8_t> byte = m_line.readByte(deadline)) {
        const std::optional<Message> m = parser.feed(*byte);
        if (!m || m->kind != Message::Kind::Control || m->code != EOT)
            continue;
        if (m->id != acceptedIds[0] && m->id != acceptedIds[1])
            continue;
        m_line.awaitArrival();
        m_trace.line("rx EOT " + hexId(m->id));
        sendControl(ACK, replyId());
        deadline = Clock::now() + quiet;
    }
}

} // namespace norvisim
