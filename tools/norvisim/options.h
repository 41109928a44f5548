// Command line of the terminal simulator.
//
// parseOptions() turns argv into Options or a usage error; nothing here
// touches a device or a file. usageText() is what --help prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvisim {

enum class Role : std::uint8_t { None, Receive, Send };

// A block number: 0 is the header, k is the data block with serial k.
using BlockNo = std::optional<long>;

struct Options {
    std::string linkPath; // --link: pty whose slave this path names
    std::string device;   // --device: existing serial device
    long speed = 9600;

    Role role = Role::None;
    std::string receiveDir; // --receive
    std::string sendFile;   // --send
    std::vector<int> fields;

    long transfers = 1; // 0 = until SIGTERM
    std::uint16_t id = 0;
    long timeoutSeconds = 35;
    std::string traceFile;

    // Faults of the receiving terminal.
    bool silent = false;
    long ignoreEnq = 0;
    BlockNo nakBlock;
    long nakCount = -1; // -1: every time
    std::optional<std::uint16_t> answerId;
    BlockNo waitAt;
    BlockNo eotAt;
    bool noFinalAck = false;

    // Faults of the sending terminal.
    BlockNo badCrcOnce;
    BlockNo badCrc;
    BlockNo repeatBlock;
    long repeatCount = 1; // times --repeat-block sends it again
    std::optional<std::string> name;
    std::optional<std::string> headerFields;
    std::optional<long> records;
    BlockNo foreignIdBlock;
    std::optional<long> eotAfter;
    std::optional<long> stopAfter;
    bool noEot = false;
    long enqAtEnd = 0;        // ENQs sent after the last record's ACK, before EOT
    bool ignorePcEot = false; // the PC's EOT does not end the transfer

    // Line model, both roles.
    double corrupt = 0;
    double drop = 0;
    double insert = 0;
    std::uint64_t seed = 20261212;
    long replyDelayMs = 0;
    long baud = 0; // 0: no line time

    // Wake-up: answer this text once when the line carries "WAKE", before
    // any transfer; without a role the simulator ends after the answer.
    std::optional<std::string> wakeAnswer;

    // Chatter: before any transfer, keep the line busy until the PC gives up
    // with EOT: DLE and a letter every N ms, or with 0 an unbroken stream of
    // letters. Without a role the simulator then ends.
    std::optional<long> chatterMs;

    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line is usable
};

ParseResult parseOptions(const std::vector<std::string> &args);
const char *usageText();

} // namespace norvisim
