// Transfer settings: everything one run knows about its transfer.
//
// Filled from the option string (options.h), completed by the checks before
// sending and, when receiving, by the accepted header. Reset to these
// defaults at the start of every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zumo::core {

// The numbers of zumo/program_file.h's programFileType.
enum class FileType : std::uint8_t {
    Data = 0, // records of fixed-width fields
    PD3 = 1,  // program files, fixed records of 128 ...
    EX3 = 2,  // ... or 130 characters
    FN3 = 3,
};

inline constexpr unsigned kMaxFields = 16;
inline constexpr unsigned kMaxFieldLength = 254; // one field
inline constexpr unsigned kMaxRecordSpan = 255;  // field sum plus field count
inline constexpr unsigned kMaxSeparator = 32;
inline constexpr unsigned kMaxInfraredName = 259;

struct TransferSettings {
    unsigned portNumber = 1;
    std::uint32_t baudRate = 9600;
    bool eightDataBits = true;
    int parity = 0; // 0 none, 1 odd, 2 even
    bool twoStopBits = false;

    bool receive = false;
    bool append = false;
    bool fixedLength = false;
    bool nameCheck = false;
    unsigned timeoutSeconds = 30; // 0: see the machines for its meaning
    unsigned writeDelayMs = 0;
    std::array<std::uint8_t, 2> terminalId{0, 0}; // high byte first

    std::array<std::uint8_t, kMaxFields> fieldLengths{};
    unsigned fieldCount = 0;

    std::array<std::uint8_t, kMaxSeparator> separator{};
    unsigned separatorLength = 0;
    bool separatorInUse = false;

    unsigned windowKind = 1; // 0 none, 1 counter, 2 bar
    int windowX = 0;
    int windowY = 0;
    bool windowXGiven = false;
    bool windowYGiven = false;

    std::string infraredLibrary;

    // The file word, split. `name` is empty when no file was named.
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension; // with its dot
    FileType fileType = FileType::Data;

    unsigned fieldSum = 0;
    unsigned recordLength = 0;

    // drive + directory + name + extension, with "/" as separator.
    std::string path() const { return drive + directory + name + extension; }
};

// ".PD3" -> PD3 ... without regard to case; anything else is a data file.
FileType fileTypeOf(const std::string &extension);

} // namespace zumo::core
