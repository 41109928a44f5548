// Archiving of transferred files and of the log file under the program's
// archive folder "ARHIV/": one zip archive per file, named
// "yyyymmdd-hhmmss-ID-DIR-NAME.ZIP" ("_LOG-" in front for the log file).
//
//   FormMain::ArhivaIN(name, "IN"|"OUT", id)   archives a transferred file
//                                              when an archive flag is on
//   FormMain::Ziponja(dir, archive, name, time) writes one archive
//   installLogArchiving(form)                  lets the message layer archive
//                                              "LOG.txt" before deleting it
//
// A failed archive never stops a transfer run; it is recorded in "LOG.txt"
// as an entry "yyyy.mm.dd hh:mm:ss - ARHIV", the archive and the reason, and
// an empty line. Nothing is left under the archive's name when it failed.
#pragma once

namespace dalvex {

class FormMain;

void installLogArchiving(FormMain &form);

} // namespace dalvex
