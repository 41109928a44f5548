// The terminal sends: it calls the PC, then sends the header and the records.
#include "terminal.h"
#include "wire_parser.h"

#include "frame.h"
#include "number_field.h"
#include "zumo/ascii.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>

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

Outcome Terminal::sendOne(const SendFile &file)
{
    Outcome out;
    out.started = true;
    out.name = file.displayName;
    WireParser parser;
    m_haveReply = false;
    const std::uint16_t id = m_options.id;
    const auto timeout = std::chrono::seconds(m_options.timeoutSeconds);
    Clock::time_point lastByte = Clock::now();
    long badCrcOnceLeft = m_options.badCrcOnce ? 1 : 0;
    bool foreignSent = false;

    auto fail = [&](const std::string &reason) {
        out.ok = false;
        out.reason = reason;
        return out;
    };
    auto lostReason = [&]() -> std::string {
        if (Line::stopRequested())
            return "interrupted";
        if (m_line.failed())
            return "line-error";
        return "timeout";
    };
    // Next control message from the PC by `deadline`; nothing on time-out or
    // when the PC has been silent for the whole time-out.
    auto nextControl = [&](Clock::time_point deadline) -> std::optional<Message> {
        for (;;) {
            const std::optional<std::uint8_t> byte = m_line.readByte(std::min(deadline, lastByte + timeout));
            if (!byte)
                return std::nullopt;
            lastByte = std::max(lastByte, m_line.lastReadTime());
            std::optional<Message> m = parser.feed(*byte);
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
    };
    auto silentTooLong = [&] { return Clock::now() >= lastByte + timeout || Line::stopRequested() || m_line.failed(); };
    // Falls silent until the PC gives up with EOT (unanswered) or goes quiet.
    auto fallSilent = [&](const std::string &reason) {
        for (;;) {
            const std::optional<Message> m = nextControl(Clock::time_point::max());
            if (!m || m->code == EOT)
                return fail(reason);
        }
    };

    // --ignore-pc-eot: the PC's EOT is not taken for an answer; what was
    // sent last goes out again every 100 ms until the PC has been silent
    // for the whole time-out (or the line fails).
    auto keepSending = [&](const std::vector<std::uint8_t> &last) {
        m_trace.line("tx ignoring the PC's EOT");
        for (;;) {
            if (!m_line.write(last))
                return fail(lostReason());
            if (!nextControl(Clock::now() + std::chrono::milliseconds(100)) && silentTooLong())
                return fail("ignored-eot");
        }
    };
    auto controlWire = [&](std::uint8_t code) {
        return std::vector<std::uint8_t>{DLE, code, static_cast<std::uint8_t>(id >> 8),
                                         static_cast<std::uint8_t>(id & 0xFF)};
    };
    std::optional<std::vector<std::uint8_t>> ignoredEotWith; // set by exchange()

    // Calling: ENQ every second until the PC acknowledges with our ID. An ENQ
    // still unread on a pty is not repeated, so calls do not pile up while
    // no PC has the line open.
    for (bool linked = false; !linked;) {
        if (!m_line.peerHasUnread())
            sendControl(ENQ, id);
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
            linked = (m->code == ACK || m->code == NAK) && m->id == id;
        }
    }

    // Sends one block and waits for its ACK. Returns empty on ACK, else the
    // reason the transfer ends.
    auto exchange = [&](long no, const std::string &body, std::uint8_t kind) -> std::string {
        auto build = [&](std::uint16_t blockId, bool badCrc) {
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
        };
        auto traceBlock = [&](std::uint16_t blockId, bool badCrc) {
            if (!m_trace.on())
                return;
            std::string line = kind == SOH ? "tx HEADER " + hexId(blockId) + " " + file.displayName + " " +
                                                 std::to_string(file.announced) + " " +
                                                 file.traceFields
                                           : "tx DATA " + hexId(blockId) + " " + std::to_string(no);
            m_trace.line(badCrc ? line + " bad-crc" : line);
        };
        if (m_options.foreignIdBlock == no && !foreignSent) {
            // Not for the PC: it ignores it without an answer, so go straight on.
            foreignSent = true;
            const std::uint16_t other = id ^ 0xFFFF;
            thinkTime();
            traceBlock(other, false);
            m_line.write(build(other, false));
        }
        const std::vector<std::uint8_t> good = build(id, false);
        // A reply takes at most the block's line time plus a turnaround.
        const auto replyWait = std::chrono::seconds(1) +
                               (m_options.baud > 0 ? std::chrono::milliseconds(good.size() * 10000 / m_options.baud)
                                                   : std::chrono::milliseconds(0));
        int naks = 0;
        bool resend = true;
        while (true) {
            if (resend) {
                bool bad = m_options.badCrc == no;
                if (m_options.badCrcOnce == no && badCrcOnceLeft > 0) {
                    bad = true;
                    --badCrcOnceLeft;
                }
                thinkTime();
                traceBlock(id, bad);
                if (!m_line.write(bad ? build(id, true) : good))
                    return lostReason();
                resend = false;
            }
            const std::optional<Message> m = nextControl(Clock::now() + replyWait);
            if (!m) {
                if (silentTooLong())
                    return lostReason();
                // No answer: ask for the last reply again.
                sendControl(ENQ, id);
                continue;
            }
            // Not for this terminal, or the line made it up (a byte
            // inserted after DLE reads as DLE EOT with the ACK's bytes as
            // its ID): the PC's EOT carries our ID like its other replies.
            if (m->id != id)
                continue;
            switch (m->code) {
            case ACK:
                return {};
            case NAK:
                if (++naks >= kNakLimit) {
                    sendControl(EOT, id);
                    nextControl(Clock::now() + std::chrono::seconds(2)); // the PC's ACK
                    return "nak-limit";
                }
                resend = true;
                break;
            case EOT:
                if (m_options.ignorePcEot) {
                    ignoredEotWith = good;
                    return "ignored-eot";
                }
                sendControl(EOT, id);
                return "peer-eot";
            default:
                break; // WAIT or stray ENQ: keep waiting
            }
        }
    };

    std::string count(5, '0');
    writeNumber(reinterpret_cast<std::uint8_t *>(count.data()), 5, file.announced);
    const std::string headerBody = file.nameField + count + file.headerFields;
    auto ended = [&](const std::string &reason) {
        return ignoredEotWith ? keepSending(*ignoredEotWith) : fail(reason);
    };
    if (std::string r = exchange(0, headerBody, SOH); !r.empty())
        return ended(r);
    for (long again = 0; m_options.repeatBlock == 0 && again < m_options.repeatCount; ++again)
        if (std::string r = exchange(0, headerBody, SOH); !r.empty())
            return ended(r);

    long sent = 0;
    for (const std::string &record : file.records) {
        if (m_options.eotAfter && sent >= *m_options.eotAfter)
            break;
        if (m_options.stopAfter && sent >= *m_options.stopAfter)
            return fallSilent("stopped");
        ++sent;
        std::string body(5, '0');
        writeNumber(reinterpret_cast<std::uint8_t *>(body.data()), 5, sent);
        body += record;
        if (std::string r = exchange(sent, body, STX); !r.empty())
            return ended(r);
        for (long again = 0; m_options.repeatBlock == sent && again < m_options.repeatCount; ++again)
            if (std::string r = exchange(sent, body, STX); !r.empty())
                return ended(r);
    }
    if (m_options.noEot)
        return fallSilent("no-eot");

    // --enq-at-end: ask for the last reply again and again before closing.
    for (long asked = 0; asked < m_options.enqAtEnd; ++asked) {
        sendControl(ENQ, id);
        const std::optional<Message> m = nextControl(Clock::now() + std::chrono::seconds(1));
        if (!m && silentTooLong())
            return fail(lostReason());
        if (m && m->code == EOT) {
            if (m_options.ignorePcEot)
                return keepSending(controlWire(ENQ));
            sendControl(EOT, id);
            return fail("peer-eot");
        }
    }

    // Closing: EOT until the PC acknowledges it.
    const bool early = sent < static_cast<long>(file.records.size());
    for (;;) {
        sendControl(EOT, id);
        const Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            const std::optional<Message> m = nextControl(next);
            if (!m) {
                if (silentTooLong())
                    return fail(early ? "eot-after" : lostReason());
                break;
            }
            if (m->code == ACK && m->id == id) {
                if (early)
                    return fail("eot-after");
                out.ok = true;
                out.records = sent;
                return out;
            }
            if (m->code == EOT) {
                if (m_options.ignorePcEot)
                    return keepSending(controlWire(EOT));
                return fail(early ? "eot-after" : "peer-eot");
            }
        }
    }
}

} // namespace norvisim
