// The office program before sending or after receiving: copied into the
// working directory when the direction has a directory of its own, started
// with the working directory and the identity as its two arguments, and
// waited for while the window stays live.
#include "form_main.h"

#include "path_case.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace dalvex {
namespace {

constexpr int kPausesPerCycle = 50;
constexpr int kPauseSendingMs = 5;
constexpr int kPauseReceivingMs = 10;

constexpr int kCannotStartSending = 23;
constexpr int kCannotCopySending = 24;
constexpr int kCannotStartReceiving = 25;
constexpr int kCannotCopyReceiving = 26;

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

bool FormMain::runOfficeProgram(bool sending, const QString &program, const QString &workDir)
{
    MessageContext &context = m_messages.context;
    if (sending) {
        context.programSend = program;
        context.workDirSend = workDir;
    } else {
        context.programReceive = program;
        context.workDirReceive = workDir;
    }

    const bool ownDirectory = (sending ? sPA : sSA) == QLatin1String("1");
    if (ownDirectory) {
        const QString source = findIgnoringCase(programDir + program);
        if (program.isEmpty() || !QFileInfo(source).isFile() || !copyReplacing(source, workDir + program)) {
            m_messages.IzpisNAPAK(sending ? kCannotCopySending : kCannotCopyReceiving);
            return false;
        }
    }

    QProcess process;
    process.setProgram(workDir + program);
    // The working directory is one argument even when it holds blanks; an
    // empty identity is still handed over, as an empty argument.
    process.setArguments({workDir, idEntered});
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (program.isEmpty() || !process.waitForStarted()) {
        m_messages.IzpisNAPAK(sending ? kCannotStartSending : kCannotStartReceiving);
        return false;
    }

    // Each cycle sleeps between its pauses and handles the window's events;
    // then the program's end is looked at without blocking.
    waitingForProgram = true;
    const struct WaitEnds {
        bool &flag;
        ~WaitEnds() { flag = false; }
    } waitEnds{waitingForProgram};
    const int pauseMs = sending ? kPauseSendingMs : kPauseReceivingMs;
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(0))
        pauseWithEvents(kPausesPerCycle, pauseMs);

    if (process.exitStatus() == QProcess::CrashExit)
        qWarning("Dalvex: %s ended by a signal", qPrintable(process.program()));
    return true;
}

} // namespace dalvex
