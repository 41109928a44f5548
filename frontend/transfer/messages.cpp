// Placeholder until the message catalogue lands.
#include "messages.h"

namespace dalvex {
Messages::Messages(MessageSink &sink) : m_sink(sink) {}
// The message number is not used; any message only sets errorFlag, so the run counts as failed.
void Messages::IzpisNAPAK(int) { errorFlag = true; }
// A code of 0 keeps errorFlag as it was; nothing here clears it.
void Messages::PrikazRETgreske(int code, const QString &, const QString &) { errorFlag = errorFlag || code != 0; }
QString Messages::logPath() const { return context.programDir + QStringLiteral("LOG.txt"); }
QString logTimestamp() { return {}; }
} // namespace dalvex
