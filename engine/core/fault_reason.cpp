/*
 * Works out an English reason for a failed run once the failure is known, using the same readers
 * the run used. optionFaultReason re-reads each option word alone on fresh settings to find the
 * first one that fails. It then maps the word's option letter and error code to the rule that word
 * breaks. sendCheckReason and protocolReason switch on the error code and probe the file system
 * (open, access) or re-read the definition file to name the path or line at fault. Every
 * descriptor opened for a probe is closed again.
 */
#include "fault_reason.h"

#include "fld/fld_reader.h"
#include "options.h"
#include "result.h"

#include "zumo/ascii.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zumo::core {

namespace {

constexpr std::size_t kMaxSeparatorBytes = 32;

// Same test as the option reader's passed-over characters, so firstItem stops where
// readOptionWords would start reading.
bool passedOver(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u >= 127;
}

std::string quotedWord(const std::string &word) { return "\"" + word + "\": "; }

// The first character of `word` that is not passed over, or '\0'.
std::size_t firstItem(const std::string &word)
{
    // Returns word.size() when every character is passed over; callers test for that.
    std::size_t i = 0;
    while (i < word.size() && passedOver(word[i]))
        ++i;
    return i;
}

bool isFileWord(const std::string &word)
{
    const std::size_t i = firstItem(word);
    // A word of only passed-over characters is not a file word.
    return i < word.size() && word[i] != '+' && word[i] != '-';
}

std::string optionRule(char letter, int code)
{
    switch (letter) {
    case 'B':
        return "the speed must be one of 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, "
               "115200, 128000, 256000";
    case 'F':
        // Only F tells codes apart: FIELDLEN for a length of 0 or above 254, FIELDCNT for a
        // seventeenth length.
        if (code == Er_FIELDLEN)
            return "field lengths must be 1-254";
        if (code == Er_FIELDCNT)
            return "at most 16 field lengths";
        return "field lengths are numbers separated by \",\" or \";\"";
    case 'L': return "the time-out must be 0-65535 seconds";
    case 'P': return "the port number must be 1-99";
    case 'I': return "the library name takes at most " + std::to_string(kMaxInfraredName) + " characters";
    case 'T':
        return "the separator takes at most " + std::to_string(kMaxSeparatorBytes) +
            " bytes; escapes are \\t \\n \\r \\\\ \\xHH and \\ooo up to 255";
    case 'X':
    case 'Y': return "the window position must be -65535 to 65535";
    case '!': return "the write delay must be 0-65535 ms";
    case '#': return "the terminal ID must be 0-65535";
    case 'A':
    case 'C':
    case 'N':
    case 'R':
    case 'V':
    case '?': return "this option takes no such argument";
    default: return "unknown option; the options are A B C F I L N P R T V X Y ! # ?";
    }
}

std::string wordReason(const std::string &word, int code)
{
    const std::size_t i = firstItem(word);
    // No sign at the first item means readFileWord rejected the word, so the file name is blamed.
    if (i >= word.size() || (word[i] != '+' && word[i] != '-'))
        return quotedWord(word) + "not a valid file name (NAME.EXT, up to 8 and 3 characters)";
    // readOption returns Er_GENERAL when the character after the sign is not a letter, '!', '#' or
    // '?'.
    if (code == Er_GENERAL)
        return quotedWord(word) + "\"+\" or \"-\" must be followed by a letter, \"!\", \"#\" or \"?\"";
    const char letter = i + 1 < word.size() ? upperAscii(word[i + 1]) : '\0';
    return quotedWord(word) + optionRule(letter, code);
}

std::string systemError(const std::string &path, int flags)
{
    // Opened only to learn errno; O_CLOEXEC keeps the descriptor out of any child started
    // meanwhile.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return std::strerror(errno);
}

std::string directoryOf(const TransferSettings &settings)
{
    const std::string dir = settings.drive + settings.directory;
    // A file word such as "DATA.TXT" leaves drive and directory empty, so the message names ".".
    return dir.empty() ? std::string(".") : dir;
}

} // namespace

std::string optionFaultReason(std::string_view options)
{
    // Same checks in the same order as parseOptionString, so the reason matches the check that
    // failed.
    if (options.empty())
        return "the option string is empty";
    if (options.size() > kMaxOptionLength)
        return "the option string has " + std::to_string(options.size()) + " characters; at most " +
            std::to_string(kMaxOptionLength);
    const std::vector<std::string> words = splitOptionWords(options);
    if (words.size() > kMaxOptionWords)
        return "the option string has " + std::to_string(words.size()) + " words; at most " +
            std::to_string(kMaxOptionWords);
    // Each word alone: the first that fails on its own is the culprit.
    for (const std::string &word : words) {
        // Fresh settings per word, so values set by an earlier word cannot make this one pass or
        // fail.
        TransferSettings scratch;
        if (const int code = readOptionWords({word}, scratch))
            return wordReason(word, code);
    }
    // Every word reads alone: the fault is a second file word.
    bool fileSeen = false;
    for (const std::string &word : words) {
        if (!isFileWord(word))
            continue;
        if (fileSeen)
            return quotedWord(word) + "a second file name; the option string takes one";
        fileSeen = true;
    }
    return "the option string is not valid";
}

std::string sendCheckReason(const TransferSettings &settings, int code)
{
    const std::string file = settings.name + settings.extension;
    switch (code) {
    case Er_NOFILE: {
        // why stays empty when the path opens, for example a directory, which opensForReading
        // refuses but open accepts.
        const std::string why = systemError(settings.path(), O_RDONLY);
        return "cannot open the file to send " + settings.path() + (why.empty() ? "" : ": " + why);
    }
    case Er_PARAM: return "field lengths (+F) given for the program file " + file;
    case Er_RECLEN: return "the field lengths of " + file + " and their count exceed 255";
    case Er_NOFIELDDEF: {
        // Tested first, in the same order as checkBeforeSending, so a ".FLD" data file is not read
        // as its own definitions.
        if (upperAscii(settings.extension) == ".FLD")
            return "the file to send, " + file + ", is itself a field definition file";
        // A copy with no lengths makes the reader run as it did in checkBeforeSending while the
        // caller's settings stay untouched.
        TransferSettings again = settings;
        again.fieldCount = 0;
        std::string why;
        if (readFieldDefinitions(again, &why) != Er_NOERROR)
            return why;
        // The reader succeeded here, so checkBeforeSending failed on an empty list or on a length
        // of 0.
        if (again.fieldCount == 0)
            return "the FIELDS line for " + file + " lists no length";
        return "the FIELDS line for " + file + " lists a field length of 0";
    }
    default: return {};
    }
}

std::string protocolReason(const TransferSettings &settings, int code, const std::string &terminalName)
{
    switch (code) {
    case Er_PATH: {
        const std::string dir = directoryOf(settings);
        if (settings.receive) {
            // Separates a missing directory from one without write or search permission; errno
            // comes from the second access call.
            if (::access(dir.c_str(), F_OK) != 0)
                return "the receiving directory " + dir + " does not exist";
            if (::access(dir.c_str(), W_OK | X_OK) != 0)
                return "cannot write in the receiving directory " + dir + ": " + std::strerror(errno);
            return "cannot write the received file in " + dir;
        }
        const std::string why = systemError(settings.path(), O_RDONLY);
        return "cannot read the file to send " + settings.path() + (why.empty() ? "" : ": " + why);
    }
    case Er_DISKFULL: return "not enough free space in " + directoryOf(settings);
    case Er_WRONGFILE:
        // Without a name from the terminal, the code alone is the reason.
        if (terminalName.empty())
            return {};
        // With the name check on and a name given, the fault is a mismatch between the two names.
        if (settings.nameCheck && !settings.name.empty())
            return "the terminal sent " + terminalName + ", not " + settings.name + settings.extension;
        return "the terminal sent the file name \"" + terminalName + "\", which may not be written here";
    default: return {};
    }
}

} // namespace zumo::core
