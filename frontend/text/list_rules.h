// The rules of list files and of the files the runs leave for the office.
//
//   listEntry("ZAL.DAT;+F30")   file "ZAL.DAT", options "+F30"
//   listEntry("  ART.DAT ")     file "ART.DAT", no options (no separator)
//   listEntry("   ")            nothing: a blank line names no transfer
//
//   copyList({"A.DAT", "B.DAT", "", "OUT\\;x"})   files A.DAT B.DAT, target "OUT/"
//       (the last line that is not blank names the target directory, up to
//        its first ";"); nothing when every line is blank
//
//   sendStatusOf("ZAL.DAT -> ZAL.DAT", 0)   "1";  code != 0: "0"
//   sendStatusOf("zal.dat -> zal.dat", 0)   nothing (exact case only)
//
//   ZalSequence: "ZALOK.DAT" tells the office how the last send of "ZAL.DAT"
//   in a list went. It is reset to "0" after every line, except that lines
//   after a successful "ZAL.DAT" leave its "1" in place; a "ZAL.DAT" the
//   terminal has is emptied, so the office fills it anew.
//
//   isOwnFile("log.TXT"), ("OK.DAT"), ("day.krg"), ("x.NOT")  true: the program's
//       own files (log, settings, lists, cycle, wake-up, status and identity
//       files), which the copy step never copies;  isOwnFile("A.DAT")  false
//   isFieldList("10,5,3")  true;  ("10,\"5"), (""), ("1 2")  false
//
//   isProgramExtension("PD3"), ("EX3"), ("FN3")  true;  ("PD4")  false: the
//       program files of zumo/program_file.h, which need no options
//   isIdentity("A7"), ("a7"), ("")  true;  ("A-7"), ("Č")  false: letters
//       A-Z, a-z and digits only, as an identity becomes a directory name
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dalvex {

struct ListEntry {
    QString file;    // with "/" for "\"
    QString options; // the options part, or empty
};
std::optional<ListEntry> listEntry(const QString &line);

struct CopyList {
    QStringList files; // trimmed, blank lines left out
    QString target;    // with "/" for "\"
};
std::optional<CopyList> copyList(QStringList lines);

std::optional<QString> sendStatusOf(const QString &fileText, int code);

class ZalSequence {
public:
    struct Step {
        bool emptySentFile = false; // the sent "ZAL.DAT" is emptied
        bool resetStatus = false;   // "ZALOK.DAT" is set to "0"
    };
    Step after(const QString &file, int code);

private:
    bool m_zalSent = false;
};

bool isOwnFile(const QString &name);
bool isFieldList(const QString &text);
bool isProgramExtension(const QString &extension);
bool isIdentity(const QString &id);

} // namespace dalvex
