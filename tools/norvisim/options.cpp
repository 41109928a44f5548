/*
 * Turns the argument list into an Options value through two lookup tables. One maps each option
 * that takes an argument to a closure that checks the text and stores it in its field of `o`. The
 * other maps each flag to the bool it sets. The loop consumes arguments left to right and returns
 * at the first error, with `error` set and the options parsed so far. After the loop come the
 * checks across options: exactly one endpoint, and exactly one role unless wake-up or chatter is
 * asked for.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace norvisim {

namespace {

bool toLong(const std::string &text, long min, long max, long &out)
{
    // std::from_chars takes no leading '+' or whitespace, and it reports overflow through `ec`;
    // `out` is left untouched on every failure.
    long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // `ptr != end` rejects trailing text such as "12x"; "-5" parses but fails a minimum of 0.
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool toRate(const std::string &text, double &out)
{
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The negated form also rejects NaN, which from_chars accepts as "nan", because every
    // comparison with NaN is false.
    if (text.empty() || ec != std::errc() || ptr != end || !(value >= 0.0 && value <= 1.0))
        return false;
    out = value;
    return true;
}

bool toFields(const std::string &text, std::vector<int> &out)
{
    out.clear();
    std::size_t start = 0;
    // Using <= lets a trailing comma yield one last empty part, which toLong rejects, so "3," and
    // "3,,4" fail just as "" does.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        // Without a comma, npos takes the rest of the text, so "10,20" gives parts "10" and "20".
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long value = 0;
        if (!toLong(part, 1, 254, value))
            return false;
        out.push_back(static_cast<int>(value));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Allows 1 to 16 fields; on failure `out` keeps the values pushed so far.
    return !out.empty() && out.size() <= 16;
}

} // namespace

const char *usageText()
{
    return "usage: norvisim (--link PATH | --device DEV) ROLE [options]\n"
           "  --link PATH          serve on a new pseudo-terminal; PATH links to its slave\n"
           "  --device DEV         serve on a serial device (raw 8N1)\n"
           "  --speed N            device speed (default 9600)\n"
           "roles:\n"
           "  --receive DIR        receive files from the PC into DIR\n"
           "  --send FILE          send FILE to the PC\n"
           "options:\n"
           "  --fields L1,L2,...   field lengths of a data file to send\n"
           "  --transfers N        serve N transfers (default 1; 0 = until SIGTERM, going\n"
           "                       on after a failed one)\n"
           "  --id N               terminal ID 0..65535 (default 0)\n"
           "  --timeout S          give up after S seconds without a byte (default 35)\n"
           "  --trace FILE         append one line per protocol event\n"
           "faults when receiving:\n"
           "  --silent  --ignore-enq N  --nak-block N[:C]  --answer-id N\n"
           "  --wait-at N  --eot-at N  --no-final-ack\n"
           "faults when sending:\n"
           "  --bad-crc-once N  --bad-crc N  --repeat-block N[:C]  --name TEXT\n"
           "  --header-fields TEXT  --records N  --foreign-id-block N\n"
           "  --eot-after N  --stop-after N  --no-eot  --enq-at-end N\n"
           "  --ignore-pc-eot      go on sending what was sent last when the PC ends\n"
           "                       with EOT, until the PC is silent for --timeout\n"
           "wake-up:\n"
           "  --wake-answer TEXT   answer TEXT once when the line carries WAKE\n"
           "                       (before any transfer; without a role, then end)\n"
           "chatter:\n"
           "  --chatter MS         until the PC sends EOT, send DLE and a letter every\n"
           "                       MS ms (0: an unbroken stream of letters); before any\n"
           "                       transfer, without a role then end\n"
           "line model:\n"
           "  --corrupt RATE  --drop RATE  --insert RATE  --seed N\n"
           "  --reply-delay MS  --baud N\n"
           "  --help               this text\n"
           "  --version            the version\n";
}

ParseResult parseOptions(const std::vector<std::string> &args)
{
    ParseResult result;
    Options &o = result.options;
    long value = 0;

    // Each factory returns a closure bound to one field of `o`, which stays valid because the
    // closures are used only inside this call.
    auto blockNo = [&](BlockNo &target) {
        return [&target](const std::string &text) {
            long n = 0;
            if (!toLong(text, 0, 32767, n))
                return false;
            target = n;
            return true;
        };
    };
    // Same range as a block number, but for optional counts such as --records and --eot-after.
    auto count = [&](std::optional<long> &target) {
        return [&target](const std::string &text) {
            long n = 0;
            if (!toLong(text, 0, 32767, n))
                return false;
            target = n;
            return true;
        };
    };
    // "N" or "N:C": a block number and how many times (C at least 1).
    auto blockTimes = [](BlockNo &block, long &times) {
        return [&block, &times](const std::string &t) {
            const std::size_t colon = t.find(':');
            long n = 0;
            if (!toLong(t.substr(0, colon), 0, 32767, n))
                return false;
            block = n;
            // Without a colon, `times` keeps its default (nakCount -1, repeatCount 1); "5:3" sets
            // block 5 and times 3, while "5:0" fails after the block is already stored.
            return colon == std::string::npos || toLong(t.substr(colon + 1), 1, 1000000, times);
        };
    };
    auto id = [](std::uint16_t &target) {
        return [&target](const std::string &text) {
            long n = 0;
            if (!toLong(text, 0, 65535, n))
                return false;
            // The range check keeps the cast lossless.
            target = static_cast<std::uint16_t>(n);
            return true;
        };
    };
    auto text = [](std::string &target) {
        return [&target](const std::string &t) {
            target = t;
            // The field is assigned even when the text is empty, but the false return ends
            // parsing.
            return !t.empty();
        };
    };

    // A scratch value, so the optional o.answerId is set only by a valid argument.
    std::uint16_t answerId = 0;
    std::string name;
    std::string headerFields;
    std::optional<long> records;
    std::string roleDir;
    std::string roleFile;

    const std::map<std::string, std::function<bool(const std::string &)>> withArgument{
        {"--link", text(o.linkPath)},
        {"--device", text(o.device)},
        {"--speed", [&](const std::string &t) { return toLong(t, 50, 4000000, o.speed); }},
        {"--receive", text(roleDir)},
        {"--send", text(roleFile)},
        {"--fields", [&](const std::string &t) { return toFields(t, o.fields); }},
        {"--transfers", [&](const std::string &t) { return toLong(t, 0, 1000000, o.transfers); }},
        {"--id", id(o.id)},
        {"--timeout", [&](const std::string &t) { return toLong(t, 1, 86400, o.timeoutSeconds); }},
        {"--trace", text(o.traceFile)},
        {"--ignore-enq", [&](const std::string &t) { return toLong(t, 0, 1000000, o.ignoreEnq); }},
        {"--nak-block", blockTimes(o.nakBlock, o.nakCount)},
        {"--answer-id",
            [&](const std::string &t) {
                // Builds the id closure for the scratch value and calls it at once.
                if (!id(answerId)(t))
                    return false;
                o.answerId = answerId;
                return true;
            }},
        {"--wait-at", blockNo(o.waitAt)},
        {"--eot-at", blockNo(o.eotAt)},
        {"--bad-crc-once", blockNo(o.badCrcOnce)},
        {"--bad-crc", blockNo(o.badCrc)},
        {"--repeat-block", blockTimes(o.repeatBlock, o.repeatCount)},
        {"--chatter",
            [&](const std::string &t) {
                long ms = 0;
                if (!toLong(t, 0, 60000, ms))
                    return false;
                o.chatterMs = ms;
                return true;
            }},
        {"--name",
            [&](const std::string &t) {
                // Unlike text(), --name and --header-fields accept an empty argument.
                o.name = t;
                return true;
            }},
        {"--header-fields",
            [&](const std::string &t) {
                o.headerFields = t;
                return true;
            }},
        {"--records", count(o.records)},
        {"--foreign-id-block", blockNo(o.foreignIdBlock)},
        {"--eot-after", count(o.eotAfter)},
        {"--stop-after", count(o.stopAfter)},
        {"--enq-at-end", [&](const std::string &t) { return toLong(t, 1, 1000000, o.enqAtEnd); }},
        {"--corrupt", [&](const std::string &t) { return toRate(t, o.corrupt); }},
        {"--drop", [&](const std::string &t) { return toRate(t, o.drop); }},
        {"--insert", [&](const std::string &t) { return toRate(t, o.insert); }},
        {"--seed",
            [&](const std::string &t) {
                // `value` is a scratch variable shared by the whole parse; the seed is capped at
                // 2147483647 even though the field is 64 bits.
                if (!toLong(t, 0, 2147483647, value))
                    return false;
                o.seed = static_cast<std::uint64_t>(value);
                return true;
            }},
        {"--reply-delay", [&](const std::string &t) { return toLong(t, 0, 600000, o.replyDelayMs); }},
        {"--baud", [&](const std::string &t) { return toLong(t, 50, 4000000, o.baud); }},
        {"--wake-answer",
            [&](const std::string &t) {
                o.wakeAnswer = t;
                return !t.empty();
            }},
    };
    // Flags take no argument, and repeating one is harmless.
    const std::map<std::string, bool *> flags{
        {"--silent", &o.silent},
        {"--no-final-ack", &o.noFinalAck},
        {"--no-eot", &o.noEot},
        {"--ignore-pc-eot", &o.ignorePcEot},
        {"--help", &o.help},
        {"--version", &o.version},
    };

    int roles = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        const auto option = withArgument.find(arg);
        if (option == withArgument.end()) {
            // Options are matched only as whole words, so "--speed=9600" is rejected as unknown.
            result.error = "unknown option: " + arg;
            return result;
        }
        // An option given as the last word has no argument to take.
        if (i + 1 >= args.size()) {
            result.error = "missing argument for " + arg;
            return result;
        }
        // Each occurrence is counted, so "--receive a --receive b" gives 2 and fails the role
        // check below.
        if (arg == "--receive" || arg == "--send")
            ++roles;
        // Pre-incrementing `i` consumes the argument, so it is never read as an option, and
        // args[i] in the message is that argument.
        if (!option->second(args[++i])) {
            result.error = "bad argument for " + arg + ": " + args[i];
            return result;
        }
    }
    // Returning here lets --help alone skip the endpoint and role checks; --version gets no such
    // exemption, but main tests it before it looks at `error`.
    if (o.help)
        return result;

    // Both empty or both given compare equal, and either case is an error.
    if (o.linkPath.empty() == o.device.empty()) {
        result.error = "give exactly one of --link PATH and --device DEV";
        return result;
    }
    // Presence is what counts: --chatter 0 holds 0 in the optional but still permits running
    // without a role.
    if (roles > 1 || (roles == 0 && !o.wakeAnswer && !o.chatterMs)) {
        result.error = "give exactly one of --receive DIR and --send FILE";
        return result;
    }
    // The role stays Role::None.
    if (roles == 0)
        return result; // wake-up answer or chatter only
    // text() rejects an empty directory, so a non-empty roleDir means --receive was the single
    // role given.
    if (!roleDir.empty()) {
        o.role = Role::Receive;
        o.receiveDir = roleDir;
    } else {
        o.role = Role::Send;
        o.sendFile = roleFile;
    }
    return result;
}

} // namespace norvisim
