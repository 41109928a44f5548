// The terminal receives: the PC sends the header and the records.
#include "terminal.h"
#include "wire_parser.h"

#include "crc16.h"
#include "frame.h"
#include "number_field.h"
#include "zumo/ascii.h"
#include "zumo/name83.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <utility>
#include <unistd.h>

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
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

} // namespace

Outcome Terminal::receiveOne()
{
    Outcome out;
    WireParser parser;
    Phase phase = m_options.silent ? Phase::Mute : Phase::Contact;
    std::string failReason = m_options.silent ? "silent" : "";
    Header header;
    std::vector<std::uint8_t> headerText;
    long received = 0;
    std::string content;
    long enqCount = 0;
    long nakFaults = 0;
    bool blockBegun = false; // a block started since the last reply
    m_haveReply = false;
    const bool finalAcked = std::exchange(m_finalAcked, false);
    const auto timeout = std::chrono::seconds(m_options.timeoutSeconds);
    Clock::time_point lastByte{};
    const std::uint16_t acceptedIds[2] = {m_options.id, replyId()};

    auto fail = [&](const std::string &reason) {
        out.ok = false;
        out.reason = reason;
        return out;
    };
    auto reply = [&](std::uint8_t code) {
        blockBegun = false;
        sendControl(code, replyId());
    };
    auto refuse = [&](const std::string &why) {
        m_trace.line("rx BAD " + why);
        reply(NAK);
    };
    // A fault may answer block `no` in place of the ACK; true if it did.
    auto faultAnswer = [&](long no) {
        if (m_options.nakBlock == no && (m_options.nakCount < 0 || nakFaults < m_options.nakCount)) {
            ++nakFaults;
            reply(NAK);
            return true;
        }
        if (m_options.waitAt == no) {
            reply(WAIT);
            phase = Phase::Mute;
            failReason = "wait-at";
            return true;
        }
        if (m_options.eotAt == no) {
            reply(EOT);
            phase = Phase::Closing;
            failReason = "eot-at";
            return true;
        }
        return false;
    };
    // Common checks of a complete block; false if it was answered or ignored.
    auto blockSound = [&](const Message &m) {
        if (m.overflow) {
            refuse("overflow");
            return false;
        }
        if (m.text.size() < 3 || crc16(m.text) != 0) {
            refuse("crc");
            return false;
        }
        const std::uint16_t id = static_cast<std::uint16_t>(m.text[0] << 8 | m.text[1]);
        if (id != acceptedIds[0] && id != acceptedIds[1]) {
            // Not meant for this terminal: no answer, as on a shared line.
            m_trace.line("rx BAD id " + hexId(id));
            return false;
        }
        return true;
    };

    auto onHeader = [&](const Message &m) {
        if (phase == Phase::Data && received == 0 && m.text == headerText) {
            m_trace.line("rx HEADER " + hexId(replyId()) + " " + header.name + " " + std::to_string(header.records) + " " +
                         joinFields(header.fields));
            reply(ACK); // our ACK was lost: acknowledge again
            return;
        }
        if (phase != Phase::Header) {
            refuse("unexpected header");
            return;
        }
        if (!blockSound(m))
            return;
        const std::vector<std::uint8_t> &t = m.text;
        const std::size_t n = t.size();
        if (n < 22) {
            refuse("length");
            return;
        }
        Header h;
        const bool nameOk = parseName(&t[2], h.name);
        if (!nameOk) {
            h.name.clear();
            for (std::size_t i = 2; i < 14; ++i)
                h.name += (t[i] >= 0x21 && t[i] <= 0x7E) ? static_cast<char>(t[i]) : '_';
        }
        h.records = get_serial_no(&t[14]);
        h.recordLength = programRecordLength(h.name);
        std::string bad;
        bool badLength = false;
        if (h.recordLength > 0) {
            badLength = n != 22;
        } else if (n <= 24) {
            badLength = true;
        } else {
            const int count = get_ddigits(&t[19], 2);
            if (count < 1 || count > 16) {
                bad = "field count";
            } else if (n != 21 + 3 * static_cast<std::size_t>(count) + 3) {
                badLength = true;
            } else {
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
            }
        }
        if (badLength) {
            refuse("length");
            return;
        }
        m_trace.line("rx HEADER " + hexId(static_cast<std::uint16_t>(t[0] << 8 | t[1])) + " " + h.name + " " +
                     std::to_string(h.records) + " " + joinFields(h.fields));
        if (!nameOk)
            bad = "name";
        else if (h.records < 0)
            bad = "record count";
        if (!bad.empty()) {
            // A header the terminal cannot store: end the transfer.
            m_trace.line("rx BAD header " + bad);
            reply(EOT);
            phase = Phase::Closing;
            failReason = "bad-header";
            return;
        }
        if (faultAnswer(0))
            return;
        header = h;
        headerText = m.text;
        out.name = h.name;
        received = 0;
        content.clear();
        reply(ACK);
        phase = h.records > 0 ? Phase::Data : Phase::Final;
    };

    auto onData = [&](const Message &m) {
        if (phase != Phase::Data && phase != Phase::Final) {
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
        if (t.size() != 2 + 5 + header.recordLength + 3) {
            refuse("length");
            return;
        }
        if (serial >= 1 && serial == received) {
            reply(ACK); // a repeat of the block just stored: its ACK was lost
            return;
        }
        if (serial < 1 || serial != received + 1 || received >= header.records) {
            refuse("serial " + std::to_string(serial));
            return;
        }
        if (faultAnswer(serial))
            return;
        content.append(reinterpret_cast<const char *>(&t[7]), header.recordLength);
        content += "\r\n";
        ++received;
        reply(ACK);
        if (received == header.records)
            phase = Phase::Final;
    };

    for (;;) {
        const Clock::time_point deadline = out.started ? lastByte + timeout : Clock::time_point::max();
        const std::optional<std::uint8_t> byte = m_line.readByte(deadline);
        if (!byte) {
            if (Line::stopRequested())
                return out.started ? fail("interrupted") : out;
            if (m_line.failed())
                return fail("line-error");
            return fail(failReason.empty() ? "timeout" : failReason);
        }
        out.started = true;
        lastByte = std::max(m_line.lastReadTime(), lastByte);
        std::optional<Message> message = parser.feed(*byte);
        if (parser.inBlock())
            blockBegun = true;
        if (!message)
            continue;
        m_line.awaitArrival();
        const Message &m = *message;

        if (m.kind == Message::Kind::Abandoned) {
            m_trace.line("rx BAD abandoned block");
            continue;
        }
        if (m.kind == Message::Kind::Control) {
            if (m_trace.on())
                m_trace.line(std::string("rx ") + controlName(m.code) + " " + hexId(m.id));
            const bool records = phase == Phase::Data || phase == Phase::Final || phase == Phase::Closing;
            if (records && m.id != acceptedIds[0] && m.id != acceptedIds[1]) {
                // Once records flow the PC calls us by our ID; anything else
                // is another terminal's, or record bytes whose block opener
                // the line damaged: answering would acknowledge a lost
                // block. Before the header it may be the PC that took a
                // damaged ID from our ACK, and our answer shows the right one.
                continue;
            }
            if (m.code == ENQ) {
                ++enqCount;
                if (phase == Phase::Mute || enqCount <= m_options.ignoreEnq)
                    continue;
                if (phase == Phase::Contact) {
                    reply(ACK);
                    phase = Phase::Header;
                } else if (blockBegun || !m_haveReply) {
                    reply(NAK); // the block it asks about never arrived whole
                } else {
                    // Asked for the last reply again: it was lost on the line.
                    thinkTime();
                    m_trace.line(std::string("tx ") + controlName(m_lastReply[1]) + " " +
                                 hexId(static_cast<std::uint16_t>(m_lastReply[2] << 8 | m_lastReply[3])));
                    m_line.write(m_lastReply);
                }
            } else if (m.code == EOT) {
                if (phase == Phase::Contact) {
                    // Left over from an earlier transfer; if that one ended
                    // with our ACK, the PC repeats its EOT because the ACK
                    // was lost: give it again.
                    if (finalAcked)
                        reply(ACK);
                    continue;
                }
                if (phase == Phase::Mute)
                    return fail(failReason);
                if (phase == Phase::Final) {
                    const bool written = writeReceived(m_options.receiveDir, header.name, content);
                    if (m_options.noFinalAck) {
                        // The PC repeats its EOT until it gives up; swallow
                        // those so they do not reach the next transfer.
                        while (m_line.readByte(Clock::now() + std::chrono::milliseconds(1500)))
                            ;
                    } else {
                        reply(ACK);
                        m_finalAcked = true;
                    }
                    if (!written)
                        return fail("write-error");
                    out.ok = true;
                    out.records = received;
                    return out;
                }
                reply(ACK);
                return fail(phase == Phase::Closing ? failReason : "peer-eot");
            }
            continue;
        }
        if (phase == Phase::Mute) {
            m_trace.line(std::string(m.kind == Message::Kind::Header ? "rx HEADER" : "rx DATA") + " (unanswered)");
            continue;
        }
        if (phase == Phase::Closing || phase == Phase::Contact) {
            m_trace.line("rx BAD unexpected block");
            continue;
        }
        if (m.kind == Message::Kind::Header)
            onHeader(m);
        else
            onData(m);
    }
}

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
