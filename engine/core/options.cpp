#include "options.h"

#include "fld/file_access.h"
#include "fld/fld_reader.h"
#include "result.h"

#include "zumo/ascii.h"
#include "zumo/name83.h"

#include <cstdint>

namespace zumo::core {

namespace {

static_assert(kFileNameRefused == Er_FILENAME);

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    const char u = upperAscii(c);
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Characters the reader passes over between items: controls, the blank,
// DEL and everything above ASCII. NUL cannot come from a C string; it is
// passed over too rather than ending the word early.
bool isPassedOver(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u >= 127;
}

// One word being read, character by character. An option's argument ends at
// the end of the word or at a blank (a blank can only be there inside quotes).
struct WordCursor {
    const std::string &word;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= word.size(); }
    char peek() const { return atEnd() ? '\0' : word[pos]; }
    bool atArgumentEnd() const { return atEnd() || word[pos] == ' '; }
    void skipArgument()
    {
        while (!atArgumentEnd())
            ++pos;
    }
};

// A decimal argument. Saturates instead of overflowing: every limit the
// options check is far below kSaturated.
struct Decimal {
    bool empty = true;
    bool digitsOnly = true;
    std::uint64_t value = 0;
};

constexpr std::uint64_t kSaturated = 1'000'000'000;

std::uint64_t addDigit(std::uint64_t value, char digit)
{
    return value >= kSaturated ? value : value * 10 + static_cast<std::uint64_t>(digit - '0');
}

// Reads the whole argument; every character of it must be a digit.
Decimal readDecimal(WordCursor &cursor)
{
    Decimal number;
    while (!cursor.atArgumentEnd()) {
        const char c = cursor.word[cursor.pos++];
        if (!isAsciiDigit(c)) {
            number.digitsOnly = false;
            continue;
        }
        number.empty = false;
        number.value = addDigit(number.value, c);
    }
    return number;
}

constexpr std::uint32_t kBaudRates[] = {
    256000, 128000, 115200, 57600, 56000, 38400, 19200, 14400, 9600, 4800, 2400, 1200, 600, 300};

int optionB(WordCursor &cursor, TransferSettings &settings)
{
    if (isAsciiLetter(cursor.peek())) // "+BR9600": one leading letter is passed over
        ++cursor.pos;
    const Decimal number = readDecimal(cursor);
    if (number.empty || !number.digitsOnly)
        return Er_OPTION;
    for (std::uint32_t rate : kBaudRates) {
        if (number.value == rate) {
            settings.baudRate = rate;
            return Er_NOERROR;
        }
    }
    return Er_OPTION;
}

int optionF(WordCursor &cursor, TransferSettings &settings)
{
    for (;;) {
        if (!isAsciiDigit(cursor.peek())) // also a trailing separator or an empty list
            return Er_OPTION;
        std::uint64_t value = 0;
        while (isAsciiDigit(cursor.peek()))
            value = addDigit(value, cursor.word[cursor.pos++]);
        if (value == 0 || value > kMaxFieldLength)
            return Er_FIELDLEN;
        if (settings.fieldCount >= kMaxFields)
            return Er_FIELDCNT;
        settings.fieldLengths[settings.fieldCount++] = static_cast<std::uint8_t>(value);
        if (cursor.atArgumentEnd())
            return Er_NOERROR;
        const char c = cursor.peek();
        if (c != ',' && c != ';')
            return Er_OPTION;
        ++cursor.pos;
    }
}

int optionI(WordCursor &cursor, bool plus, TransferSettings &settings)
{
    const std::string rest = cursor.word.substr(cursor.pos);
    cursor.pos = cursor.word.size();
    if (!plus) {
        settings.infraredLibrary.clear();
        return Er_NOERROR;
    }
    if (rest.size() > kMaxInfraredName)
        return Er_OPTION;
    settings.infraredLibrary = rest;
    return Er_NOERROR;
}

// Digits up to `most`; an empty argument yields `whenEmpty`.
int readBounded(WordCursor &cursor, std::uint64_t most, std::uint64_t whenEmpty, std::uint64_t &out)
{
    const Decimal number = readDecimal(cursor);
    if (!number.digitsOnly)
        return Er_OPTION;
    if (number.empty) {
        out = whenEmpty;
        return Er_NOERROR;
    }
    if (number.value > most)
        return Er_OPTION;
    out = number.value;
    return Er_NOERROR;
}

int optionP(WordCursor &cursor, TransferSettings &settings)
{
    if (!isAsciiDigit(cursor.peek()))
        return Er_OPTION;
    std::uint64_t port = 0;
    if (const int code = readBounded(cursor, 99, 0, port))
        return code;
    settings.portNumber = static_cast<unsigned>(port);
    return Er_NOERROR;
}

// Escapes of a T argument. Returns false where no escape of the table
// starts (the caller then fails the option).
bool decodeEscape(const std::string &word, std::size_t &pos, std::uint8_t &byte)
{
    const std::size_t end = word.size();
    const char kind = pos + 1 < end ? word[pos + 1] : '\0';
    switch (upperAscii(kind)) {
    case 'B':
        byte = '\b';
        pos += 2;
        return true;
    case 'F':
        byte = '\f';
        pos += 2;
        return true;
    case 'N':
        byte = '\n';
        pos += 2;
        return true;
    case 'R':
        byte = '\r';
        pos += 2;
        return true;
    case 'T':
        byte = '\t';
        pos += 2;
        return true;
    case 'X': {
        std::size_t at = pos + 2;
        int value = 0;
        int digits = 0;
        while (digits < 2 && at < end && hexValue(word[at]) >= 0) {
            value = value * 16 + hexValue(word[at++]);
            ++digits;
        }
        if (digits == 0) // "\x" names no byte
            return false;
        byte = static_cast<std::uint8_t>(value);
        pos = at;
        return true;
    }
    default: break;
    }
    if (!isOctalDigit(kind))
        return false;
    std::size_t at = pos + 1;
    int value = 0;
    for (int digits = 0; digits < 3 && at < end && isOctalDigit(word[at]); ++digits)
        value = value * 8 + (word[at++] - '0');
    if (value > 255) // "\777" does not fit a byte
        return false;
    byte = static_cast<std::uint8_t>(value);
    pos = at;
    return true;
}

void clearSeparator(TransferSettings &settings)
{
    settings.separator.fill(0);
    settings.separatorLength = 0;
    settings.separatorInUse = false;
}

int optionT(WordCursor &cursor, bool plus, TransferSettings &settings)
{
    if (!plus) { // -T takes no argument; the caller checks what follows
        clearSeparator(settings);
        return Er_NOERROR;
    }
    // The separator may hold blanks: the argument is the rest of the word.
    const std::string &word = cursor.word;
    std::size_t pos = cursor.pos;
    const std::size_t end = word.size();
    cursor.pos = end;
    if (pos == end) {
        clearSeparator(settings);
        return Er_NOERROR;
    }
    if (end - pos >= 3 && word[pos] == '\'' && word[pos + 2] == '\'') { // 'c'
        clearSeparator(settings);
        settings.separator[0] = static_cast<std::uint8_t>(word[pos + 1]);
        settings.separatorLength = 1;
        settings.separatorInUse = true;
        return Er_NOERROR;
    }
    std::array<std::uint8_t, kMaxSeparator> decoded{};
    unsigned length = 0;
    while (pos < end) {
        std::uint8_t byte = 0;
        if (word[pos] != '\\')
            byte = static_cast<std::uint8_t>(word[pos++]);
        else if (!decodeEscape(word, pos, byte))
            return Er_OPTION; // text remains after the decoder stopped
        if (length == kMaxSeparator)
            return Er_OPTION;
        decoded[length++] = byte;
    }
    settings.separator = decoded;
    settings.separatorLength = length;
    settings.separatorInUse = true;
    return Er_NOERROR;
}

int optionV(WordCursor &cursor, bool plus, TransferSettings &settings)
{
    if (!plus) { // -V takes no argument; the caller checks what follows
        settings.windowKind = 0;
        return Er_NOERROR;
    }
    const char kind = cursor.atArgumentEnd() ? '1' : cursor.peek();
    settings.windowKind = kind == '0' ? 0u : kind == '2' ? 2u : 1u;
    cursor.skipArgument();
    return Er_NOERROR;
}

int optionXY(WordCursor &cursor, int &coordinate, bool &given)
{
    const bool negative = cursor.peek() == '-';
    if (negative)
        ++cursor.pos;
    const Decimal number = readDecimal(cursor);
    if (number.empty && !negative) { // "+X" alone withdraws an earlier X
        coordinate = 0;
        given = false;
        return Er_NOERROR;
    }
    if (number.empty || !number.digitsOnly || number.value > 65535)
        return Er_OPTION;
    const int magnitude = static_cast<int>(number.value);
    coordinate = negative ? -magnitude : magnitude;
    given = true;
    return Er_NOERROR;
}

// Reads one option after its sign; `cursor` stands on the option letter.
int readOption(WordCursor &cursor, bool plus, TransferSettings &settings)
{
    const char letter = upperAscii(cursor.peek());
    if (!isAsciiLetter(letter) && letter != '!' && letter != '#' && letter != '?')
        return Er_GENERAL;
    ++cursor.pos;

    std::uint64_t value = 0;
    int code = Er_NOERROR;
    switch (letter) {
    case 'A': settings.append = plus; break;
    case 'B': code = optionB(cursor, settings); break;
    case 'C': settings.fixedLength = plus; break;
    case 'F': code = optionF(cursor, settings); break;
    case 'I': code = optionI(cursor, plus, settings); break;
    case 'L':
        code = readBounded(cursor, 65535, 30, value);
        if (code == Er_NOERROR)
            settings.timeoutSeconds = static_cast<unsigned>(value);
        break;
    case 'N': settings.nameCheck = plus; break;
    case 'P': code = optionP(cursor, settings); break;
    case 'R': settings.receive = plus; break;
    case 'T': code = optionT(cursor, plus, settings); break;
    case 'V': code = optionV(cursor, plus, settings); break;
    case 'X': code = optionXY(cursor, settings.windowX, settings.windowXGiven); break;
    case 'Y': code = optionXY(cursor, settings.windowY, settings.windowYGiven); break;
    case '!':
        // Capped like the other numbers, so the pause before each write stays short.
        code = readBounded(cursor, 65535, 2, value);
        if (code == Er_NOERROR)
            settings.writeDelayMs = static_cast<unsigned>(value);
        break;
    case '#':
        code = readBounded(cursor, 65535, 0, value);
        if (code == Er_NOERROR)
            settings.terminalId = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
        break;
    case '?': break;
    default: return Er_OPTION; // a letter outside the table
    }
    if (code == Er_NOERROR && !cursor.atArgumentEnd())
        return Er_OPTION; // text after the option's argument
    return code;
}

int readFileWord(std::string text, TransferSettings &settings)
{
    for (char &c : text) // Linux paths: a "\" typed the Windows way is a "/"
        if (c == '\\')
            c = '/';

    std::string drive;
    if (text.size() >= 2 && text[1] == ':' && isAsciiLetter(text[0])) {
        drive = text.substr(0, 2);
        text.erase(0, 2);
    }
    const auto slash = text.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    std::string name = dot == std::string::npos ? base : base.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : base.substr(dot);

    if (name.empty()) {
        if (!extension.empty())
            return Er_FILENAME;
        settings.drive = drive; // a bare directory: no name recorded
        settings.directory = directory;
        return Er_NOERROR;
    }
    if (const int code = applyFileNameRule(name, extension))
        return code;
    settings.drive = drive;
    settings.directory = directory;
    settings.name = name;
    settings.extension = extension;
    settings.fileType = fileTypeOf(extension);
    return Er_NOERROR;
}

} // namespace

std::vector<std::string> splitOptionWords(std::string_view options)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a quote starts a word even if nothing is copied
    bool quoted = false;
    for (char c : options) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

int readOptionWords(const std::vector<std::string> &words, TransferSettings &settings)
{
    int result = Er_NOERROR;
    bool fileWordSeen = false;
    for (const std::string &word : words) {
        int wordResult = Er_NOERROR;
        WordCursor cursor{word};
        while (!cursor.atEnd()) {
            const char c = cursor.peek();
            int item = Er_NOERROR;
            if (isPassedOver(c)) {
                ++cursor.pos;
                continue;
            }
            if (c == '+' || c == '-') {
                ++cursor.pos;
                item = readOption(cursor, c == '+', settings);
            } else {
                // The file word is the whole rest of the word, blanks included.
                item = fileWordSeen ? Er_FILENAME : readFileWord(word.substr(cursor.pos), settings);
                fileWordSeen = true;
                cursor.pos = word.size();
            }
            if (item != Er_NOERROR) {
                if (wordResult == Er_NOERROR)
                    wordResult = item;
                break; // the rest of a faulty word is not read
            }
        }
        if (result == Er_NOERROR)
            result = wordResult;
    }
    return result;
}

int parseOptionString(std::string_view options, TransferSettings &settings)
{
    if (options.empty() || options.size() > kMaxOptionLength)
        return Er_OPTION;
    const std::vector<std::string> words = splitOptionWords(options);
    if (words.size() > kMaxOptionWords)
        return Er_OPTION;
    return readOptionWords(words, settings);
}

int checkBeforeSending(TransferSettings &settings)
{
    settings.fileType = fileTypeOf(settings.extension);
    const bool dataFile = settings.fileType == FileType::Data;

    if (!dataFile && settings.fieldCount > 0)
        return Er_PARAM;

    if (dataFile && settings.fieldCount == 0) {
        if (upperAscii(settings.extension) == ".FLD")
            return Er_NOFIELDDEF;
        if (const int code = readFieldDefinitions(settings))
            return code;
    }

    unsigned sum = 0;
    for (unsigned i = 0; i < settings.fieldCount; ++i) {
        // A definition file may list a 0 or nothing at all: no record a
        // terminal accepts can be built from that.
        if (dataFile && settings.fieldLengths[i] == 0)
            return Er_NOFIELDDEF;
        sum += settings.fieldLengths[i];
    }
    if (dataFile && settings.fieldCount == 0)
        return Er_NOFIELDDEF;

    switch (settings.fileType) {
    case FileType::Data:
        if (sum + settings.fieldCount > kMaxRecordSpan)
            return Er_RECLEN;
        settings.fieldSum = sum;
        settings.recordLength = sum;
        break;
    case FileType::PD3: settings.recordLength = 128; break;
    case FileType::EX3:
    case FileType::FN3: settings.recordLength = 130; break;
    }

    if (!opensForReading(settings.path()))
        return Er_NOFILE;
    return Er_NOERROR;
}

} // namespace zumo::core
