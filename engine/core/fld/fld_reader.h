// Field definition files (".FLD"): the reader.
//
// Called for a data file to be sent without option F. Looks for the ".FLD"
// file of the same drive, directory and name, and fills the field lengths
// and count of `settings`. Returns 0, 1 (the data file is unreadable) or 8
// (no definition file, or no valid list for this file).
//
// Grammar, one statement per line (CR LF or LF):
//   * comment                      (also after a statement's arguments)
//   FILE  NAME.EXT                 opens the section of one data file
//   FIELDS 10, 20 5                list of lengths (FIELD is the same)
// Keywords are case-blind prefixes tested FIELDS, FIELD, FILE; other lines
// are ignored. The first valid list at the top or in this file's section
// decides.
#pragma once

#include "settings.h"

#include <string>

namespace zumo::core {

int readFieldDefinitions(TransferSettings &settings);
// The same; on a failure `why` (when not null) names the file and what is
// wrong in it, in English.
int readFieldDefinitions(TransferSettings &settings, std::string *why);

} // namespace zumo::core
