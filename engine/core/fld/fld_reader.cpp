#include "fld/fld_reader.h"

#include "fld/file_access.h"
#include "result.h"

#include "zumo/ascii.h"
#include "zumo/case_lookup.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zumo::core {

namespace {

// One piece is at most this many characters, its line break included, so a
// longer line is read as several lines.
constexpr std::size_t kPieceLength = 255;

// Reads the file in pieces. CR LF and LF both end a line and count as one
// character; a CR on its own is an ordinary character.
class PieceReader {
public:
    explicit PieceReader(std::filebuf &file)
        : m_file(file)
    { }

    // False at the end of the file. `text` excludes the line break;
    // `lineBreak` tells whether one ended the piece.
    bool next(std::string &text, bool &lineBreak)
    {
        using Traits = std::filebuf::traits_type;
        text.clear();
        lineBreak = false;
        std::size_t taken = 0;
        while (taken < kPieceLength) {
            const auto got = m_file.sbumpc();
            if (Traits::eq_int_type(got, Traits::eof()))
                break;
            char c = Traits::to_char_type(got);
            if (c == '\r' && Traits::eq_int_type(m_file.sgetc(), Traits::to_int_type('\n')))
                c = static_cast<char>(Traits::to_char_type(m_file.sbumpc()));
            ++taken;
            if (c == '\n') {
                lineBreak = true;
                break;
            }
            text += c;
        }
        return taken > 0;
    }

private:
    std::filebuf &m_file;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithIgnoringCase(std::string_view text, std::string_view keyword)
{
    if (text.size() < keyword.size())
        return false;
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (upperAscii(text[i]) != keyword[i])
            return false;
    return true;
}

enum class Statement : std::uint8_t { Other, List, File };

// A list of lengths, parsed into `lengths`. The list ends at the line break
// or at "*"; without a line break the text simply stops, which no number
// may be followed by, so a list on an unterminated last line fails.
bool parseList(std::string_view text, bool lineBreak, std::vector<std::uint8_t> &lengths)
{
    lengths.clear();
    bool commaPending = false;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i == text.size())
            return lineBreak && !commaPending;
        const char c = text[i];
        if (c == '*')
            return !commaPending;
        if (c == ',') {
            if (commaPending)
                return false; // two commas in a row
            commaPending = true;
            ++i;
            continue;
        }
        if (!isDigit(c))
            return false;
        unsigned value = 0;
        while (i < text.size() && isDigit(text[i])) {
            if (value <= kMaxFieldLength) // stays bounded, already too big beyond
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
        }
        if (value > kMaxFieldLength || lengths.size() == kMaxFields)
            return false;
        lengths.push_back(static_cast<std::uint8_t>(value));
        commaPending = false;
        if (i == text.size()) {
            if (!lineBreak)
                return false;
            continue;
        }
        const char after = text[i];
        if (!isBlank(after) && after != ',' && after != '*')
            return false;
    }
}

// The name a FILE statement gives: up to a comment or the line end, without
// the blanks around it.
std::string_view fileStatementName(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    std::size_t end = text.find('*', begin);
    if (end == std::string_view::npos)
        end = text.size();
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Classifies a piece; `arguments` is what follows the keyword.
Statement classify(std::string_view piece, std::string_view &arguments)
{
    std::size_t i = 0;
    while (i < piece.size() && isBlank(piece[i]))
        ++i;
    const std::string_view line = piece.substr(i);
    // FIELDS before FIELD, so "FIELDS" is never read as FIELD followed by "S".
    for (std::string_view keyword : {std::string_view("FIELDS"), std::string_view("FIELD")}) {
        if (startsWithIgnoringCase(line, keyword)) {
            arguments = line.substr(keyword.size());
            return Statement::List;
        }
    }
    if (startsWithIgnoringCase(line, "FILE")) {
        arguments = line.substr(4);
        return Statement::File;
    }
    return Statement::Other; // comments, empty lines and unknown statements
}

enum class Section : std::uint8_t { Top, Other, Ours };

} // namespace

int readFieldDefinitions(TransferSettings &settings) { return readFieldDefinitions(settings, nullptr); }

int readFieldDefinitions(TransferSettings &settings, std::string *why)
{
    const auto fail = [why](int code, std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return code;
    };
    if (!opensForReading(settings.path()))
        return fail(Er_NOFILE, "cannot open the file to send " + settings.path());

    const std::string ours = settings.name + settings.extension;
    const std::string fldName = settings.name + ".FLD";
    const std::string definitions = resolveCaseInsensitive(settings.drive + settings.directory + fldName);
    std::filebuf file;
    if (settings.name.empty() || !opensForReading(definitions) ||
        !file.open(definitions, std::ios::in | std::ios::binary))
        return fail(Er_NOFIELDDEF, "no field lengths for " + ours + ": give +F or write " + fldName + " beside it");

    PieceReader reader(file);
    Section section = Section::Top;
    std::string piece;
    bool lineBreak = false;
    while (reader.next(piece, lineBreak)) {
        std::string_view arguments;
        const Statement statement = classify(piece, arguments);
        if (statement == Statement::Other)
            continue;
        if (statement == Statement::File) {
            if (section == Section::Ours) // a second FILE before this file's list
                return fail(
                    Er_NOFIELDDEF, definitions + ": a FILE line follows FILE " + ours + " before its FIELDS line");
            section = equalsIgnoreCaseAscii(fileStatementName(arguments), ours) ? Section::Ours : Section::Other;
            continue;
        }
        if (section == Section::Other)
            continue;
        std::vector<std::uint8_t> lengths;
        if (!parseList(arguments, lineBreak, lengths)) {
            if (!lineBreak)
                return fail(
                    Er_NOFIELDDEF, definitions + ": the last line (the FIELDS line for " + ours + ") has no line end");
            return fail(Er_NOFIELDDEF,
                definitions + ": the FIELDS list for " + ours +
                    " is not valid (lengths 0-254, at most 16, separated by blanks or one "
                    "comma)");
        }
        settings.fieldLengths.fill(0);
        for (std::size_t i = 0; i < lengths.size(); ++i)
            settings.fieldLengths[i] = lengths[i];
        settings.fieldCount = static_cast<unsigned>(lengths.size());
        return Er_NOERROR;
    }
    // end of file without a list for this file
    return fail(Er_NOFIELDDEF, definitions + " has no FIELDS line for " + ours);
}

} // namespace zumo::core
