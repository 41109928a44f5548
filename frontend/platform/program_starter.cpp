/*
 * Starts child programs in three ways: posix_spawnp children whose pids are kept in a
 * function-local list and reaped without blocking, detached QProcess starts, and a QProcess held
 * by WaitedProgram that is polled for its end. Each startUnwaited call reaps first, so the list
 * keeps only pids not yet collected.
 */
#include "program_starter.h"

#include <QFile>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace dalvex {
namespace {

std::vector<pid_t> &unwaitedPrograms()
{
    static std::vector<pid_t> pids;
    return pids;
}

} // namespace

void reapEnded()
{
    // With WNOHANG, waitpid returns 0 while the child runs; any other result (its pid, or -1 when
    // it cannot be waited for) drops it from the list.
    std::erase_if(unwaitedPrograms(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool startUnwaited(const QString &program, const QStringList &arguments)
{
    reapEnded();
    // The texts vector owns the bytes that argv points into, so it must stay alive and unchanged
    // until posix_spawnp has returned.
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    unwaitedPrograms().push_back(pid);
    return true;
}

bool startDetached(const QString &program, const QStringList &arguments, QString &why)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    why = process.errorString();
    return false;
}

bool WaitedProgram::start(const QString &program, const QStringList &arguments, const QString &workDir)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(workDir);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start();
    // Blocks until the start succeeds or fails, up to Qt's default of 30 seconds.
    return m_process.waitForStarted();
}

// A zero wait lets waitForFinished pick up an end that has already happened without blocking.
bool WaitedProgram::ended() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0); }

} // namespace dalvex
