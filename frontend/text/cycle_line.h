// The pieces of cycle and wake-up mode that need no window: one line of a
// cycle file, the one-line list a transfer line becomes, the terminal's
// answer to "WAKE", and the back-and-forth of the waiting progress bar.
//
//   parseCycleLine("R;6;ZAL.DAT;+F30")  Receive, mask "6", "ZAL.DAT", "+F30"
//   parseCycleLine("X;C:\\P\\;RUN.SH;WAIT.FLG")  Program, its directory,
//                                        the program and the wait file
//   parseCycleLine("r;0;A;B"), ("R"), ("")  Wrong (the letter is upper case
//                                        and followed by a ";")
//   parseCycleLine("R;0;A.TXT\0;+F5")   Wrong (a control character)
//   listLineOf(...)                     "ZAL.DAT;+F30"
//   classifyWakeAnswer("x0")  Ready;  "x1"  NoProgram;  "0", "xy"  Unexpected
//   BackAndForth: 3, 4, ... 99, 98, ... 2, 3, ...
#pragma once

#include "line_split.h"

#include <QString>

namespace dalvex {

enum class CycleKind { Receive, Send, Program, Wrong };

// The fields after the letter, named for receive and send lines; a program
// line reads the same three fields by its own names.
struct CycleLine {
    CycleKind kind = CycleKind::Wrong;
    QString mask;    // the option mask
    QString file;    // the file to transfer
    QString options; // the options part

    const QString &programDir() const { return mask; }
    const QString &program() const { return file; }
    const QString &waitFile() const { return options; }
};

// A field the line does not have is empty.
CycleLine parseCycleLine(const QString &line);

// The one line of "tmp.NOT" / "tmp.VEN" for a receive or send line.
QString listLineOf(const CycleLine &line);

// True when a send line delivers the cycle's status file "OKVSE.DAT".
bool sendsCycleStatus(const QString &file);

enum class WakeAnswer { Ready, NoProgram, Unexpected };

// Judged by the second character of what the line received.
WakeAnswer classifyWakeAnswer(const QString &received);

// The waiting bar climbs from 2 to 99 and comes down again, one step a tick.
class BackAndForth {
public:
    static constexpr int kLow = 2;
    static constexpr int kHigh = 99;
    int next();
    int value() const { return m_value; }

private:
    int m_value = kLow;
    int m_step = 1;
};

} // namespace dalvex
