/*
 * Turns one cycle-file line into a CycleLine through splitFields, rebuilds a receive or send line
 * as its list line, reads the wake-up answer and steps the waiting bar; only BackAndForth keeps
 * state, its own value and step.
 */
#include "cycle_line.h"

namespace dalvex {

CycleLine parseCycleLine(const QString &line)
{
    const SplitFields split = splitFields(line, QLatin1Char(';'));
    CycleLine result;
    const QString letter = split.field(0);
    // The letters are compared case-sensitively: any other letter followed by ";" keeps the
    // default Wrong, and the fields below are filled whatever the kind.
    if (holdsControlCharacter(line) || !split.separatorFound)
        result.kind = CycleKind::Wrong; // never reaches a list, the engine or a program start
    else if (letter == QLatin1String("R"))
        result.kind = CycleKind::Receive;
    else if (letter == QLatin1String("W"))
        result.kind = CycleKind::Send;
    else if (letter == QLatin1String("X"))
        result.kind = CycleKind::Program;
    result.mask = split.field(1);
    result.file = split.field(2);
    result.options = split.field(3);
    return result;
}

QString listLineOf(const CycleLine &line) { return line.file + QLatin1Char(';') + line.options; }

// The whole path is upper-cased, so "c:/x/okvse.dat" matches, as does any name that merely ends in
// these letters.
bool sendsCycleStatus(const QString &file) { return file.toUpper().endsWith(QLatin1String("OKVSE.DAT")); }

WakeAnswer classifyWakeAnswer(const QString &received)
{
    if (received.size() < 2)
        return WakeAnswer::Unexpected;
    if (received.at(1) == QLatin1Char('1'))
        return WakeAnswer::NoProgram;
    if (received.at(1) == QLatin1Char('0'))
        return WakeAnswer::Ready;
    return WakeAnswer::Unexpected;
}

int BackAndForth::next()
{
    // At 99 the step turns to -1 and 98 comes next; at 2 it turns to +1 and 3 comes next.
    if (m_value + m_step > kHigh || m_value + m_step < kLow)
        m_step = -m_step;
    m_value += m_step;
    return m_value;
}

} // namespace dalvex
