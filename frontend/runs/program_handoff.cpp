// The office program before sending or after receiving: copied into the
// working directory when the direction has a directory of its own, started
// with the working directory and the identity as its two arguments, and
// waited for while the window stays live.
#include "runs.h"

#include "paths.h"
#include "program_starter.h"
#include "run_pause.h"

#include <QFile>
#include <QFileInfo>

namespace dalvex {
namespace {

constexpr int kPausesPerCycle = 50;
constexpr int kPauseSendingMs = 5;
constexpr int kPauseReceivingMs = 10;

// Replaces `target` by a copy of `source`: the copy goes to a temporary name
// first, so a program already in the working directory survives a failed copy.
bool copyReplacing(const QString &source, const QString &target)
{
    // The working directory may be the program directory itself.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    const QString temp = target + QStringLiteral(".copy");
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    QFile::remove(target);
    if (QFile::rename(temp, target))
        return true;
    QFile::remove(temp);
    return false;
}

} // namespace

bool Runs::runOfficeProgram(bool sending, const QString &program, const QString &workDir)
{
    const MessageArgs args = sending ? MessageArgs{.programSend = program, .workDirSend = workDir}
                                     : MessageArgs{.programReceive = program, .workDirReceive = workDir};
    const bool ownDirectory = (sending ? options.sPA : options.sSA) == QLatin1String("1");
    if (ownDirectory) {
        const QString source = findIgnoringCase(options.programDir + program);
        if (program.isEmpty() || !QFileInfo(source).isFile() || !copyReplacing(source, workDir + program)) {
            m_messages.IzpisNAPAK(sending ? Msg::SendProgramNotCopied : Msg::ReceiveProgramNotCopied, args);
            return false;
        }
    }

    // The working directory is one argument even when it holds blanks; an
    // empty identity is still handed over, as an empty argument.
    WaitedProgram started;
    if (program.isEmpty() || !started.start(workDir + program, {workDir, state.idEntered}, workDir)) {
        m_messages.IzpisNAPAK(sending ? Msg::SendProgramNotStarted : Msg::ReceiveProgramNotStarted, args);
        return false;
    }

    // Each cycle sleeps between its pauses and handles the window's events;
    // then the program's end is looked at without blocking.
    state.waitingForProgram = true;
    const struct WaitEnds {
        bool &flag;
        ~WaitEnds() { flag = false; }
    } waitEnds{state.waitingForProgram};
    const int pauseMs = sending ? kPauseSendingMs : kPauseReceivingMs;
    while (!started.ended())
        pauseWithEvents(m_host, kPausesPerCycle, pauseMs);

    if (started.crashed())
        qWarning("Dalvex: %s ended by a signal", qPrintable(started.program()));
    return true;
}

} // namespace dalvex
