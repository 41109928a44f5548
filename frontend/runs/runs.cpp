// The runs' wiring to the message layer, and the run flags a cycle's mask
// sets.
#include "runs.h"

#include "command_line.h"
#include "messages.h"

#include <array>
#include <utility>

namespace dalvex {

Runs::Runs(RunHost &host, Messages &messages)
    : m_host(host)
    , m_messages(messages)
{
    // The message layer archives a log grown too big through the archive run.
    m_messages.archiveLog = [this](const QString &) {
        state.archiveLogFile = true;
        const bool written = archiveFile(QStringLiteral("LOG.txt"), QString(), QString());
        state.archiveLogFile = false;
        return written;
    };
    // What the engine reported of a failed run follows its result.
    m_messages.resultNotes = [this](int code) { return m_engine.takeRunNotes(code); };
}

Runs::~Runs()
{
    m_messages.archiveLog = nullptr;
    m_messages.resultNotes = nullptr;
}

void Runs::applyCycleMask(int mask)
{
    if (mask > 0) {
        options.flags = RunFlags::fromMask(mask);
        m_markedMask = mask;
    }
    m_host.showCycleMask(mask, m_markedMask);
}

} // namespace dalvex
