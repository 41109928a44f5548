#include "cycle_line.h"

namespace dalvex {

CycleLine parseCycleLine(LineSplitter &splitter, const QString &line)
{
    splitter.Rezanje_vrstice_podrobno(line, QLatin1Char(';'));
    // The splitter leaves fields beyond this line's count as the previous
    // line had them; a short line must not borrow another line's options.
    const auto field = [&](int i) { return i <= splitter.fieldCount ? splitter.fields[i] : QString(); };
    CycleLine result;
    const QString letter = field(1);
    if (holdsControlCharacter(line))
        result.kind = CycleKind::Wrong; // never reaches a list, the engine or a program start
    else if (letter == QLatin1String("R"))
        result.kind = CycleKind::Receive;
    else if (letter == QLatin1String("W"))
        result.kind = CycleKind::Send;
    else if (letter == QLatin1String("X"))
        result.kind = CycleKind::Program;
    result.field2 = field(2);
    result.field3 = field(3);
    result.field4 = field(4);
    return result;
}

QString listLineOf(const CycleLine &line) { return line.field3 + QLatin1Char(';') + line.field4; }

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
    if (m_value + m_step > kHigh || m_value + m_step < kLow)
        m_step = -m_step;
    m_value += m_step;
    return m_value;
}

} // namespace dalvex
