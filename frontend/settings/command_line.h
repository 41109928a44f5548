// Reading the command line and the numbers the program stores as text.
//
//   commandItems("Dalvex", "  A.VEN   6 ID7 ")  {"Dalvex", "A.VEN", "6", "ID7"}:
//       blank-separated, a run of blanks counting as one, never quoted
//   runKindOf("KROG.KRG")  Cycle; "VEN" Send, "NOT" Receive, "WKP" WakeUp by
//       the last three characters, anything else Unknown
//   identityItem(items)    the identity of items 3 and 4 when the option mask
//       (item 2) asks for entry; an item beginning with "COM" is a port
//   portItem(items)        "COM3" from items 3 and 4, item 4 winning
//   toWholeNumber(" 12 ")  12; anything but a whole number throws the
//       run-time failure "Type mismatch"
//
// A run-time failure carries the number its report quotes. The numbers are
// the program's own failure numbers, not engine result codes: 53 "File not
// found" and 75 "Path/File access error" mean something else as results.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dalvex {

enum class FailureNumber : int {
    TypeMismatch = 13,
    FileNotFound = 53,
    PathFileAccess = 75,
    PathNotFound = 76,
};

struct RunTimeFailure {
    enum class Kind { FileNotFound, InvalidArgument, TypeMismatch, Other };
    Kind kind;
    int number; // the number the error report quotes
    QString description;
};

QStringList commandItems(const QString &program, const QString &commandLine);

enum class RunKind { Send, Receive, Cycle, WakeUp, Unknown };
RunKind runKindOf(const QString &listItem);

std::optional<QString> identityItem(const QStringList &items);
QString portItem(const QStringList &items);

int toWholeNumber(const QString &text);

} // namespace dalvex
