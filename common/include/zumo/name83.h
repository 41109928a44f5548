// The 8.3 file-name rule, for names from option strings and for the names
// terminals announce.
//
// A name is 1 to 8 characters, an extension empty or "." and up to three.
// The first character of the name is one of the set (isNameChar): a letter,
// a digit, the grave accent or ! # $ % & ' ( ) @ ^ _ { | } ~. Every further
// character of name and extension is one of the set, "-", or a blank after
// which only blanks follow. Control and non-ASCII bytes are refused.
//
//   applyFileNameRule("stock", ".txt")   -> 0, "STOCK" ".TXT"
//   applyFileNameRule("-A", "")          -> 2 (a name does not start with "-")
//   applyFileNameRule("A B", "")         -> 2 (a blank is followed by "B")
//   applyFileNameRule("NINECHARS", "")   -> 2
//
// The header block's 12-character name field is wider: it takes 0x21..0x7E
// except " * + , . / : ; < = > ? [ \ ] (isNameFieldChar); what it carries
// must then pass the rule above.
#pragma once

#include <cstdint>
#include <string>

namespace zumo {

// What applyFileNameRule returns for a refused name; the engine's Er_FILENAME.
inline constexpr int kFileNameRefused = 2;

bool isNameChar(char c);

// True when text[from..] follows the rule for characters after the first.
bool restFollowsRule(const std::string &text, std::size_t from);

// 0, or kFileNameRefused leaving both untouched. On 0 both are upper-cased
// in place. `extension` is empty or starts with ".".
int applyFileNameRule(std::string &name, std::string &extension);

bool isNameFieldChar(std::uint8_t c);

} // namespace zumo
