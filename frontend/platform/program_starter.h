// The one way the program starts other programs: the office programs, the
// programs of cycle lines and the updater.
//
//   startUnwaited(program, args)  starts and returns; the program's end is
//       collected later (at the next start or reapEnded()), so none is left
//       a zombie. A program without "/" is searched on PATH. False when it
//       could not be started.
//   startDetached(program, args, why)  starts a program that lives on after
//       this one ends; false with the reason in `why`.
//   WaitedProgram                 starts a program with its own working
//       directory, standard input from /dev/null and its output on ours,
//       and says without blocking whether it has ended.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace dalvex {

bool startUnwaited(const QString &program, const QStringList &arguments = {});
// Starts a program that outlives this one (the updater); false with `why`.
bool startDetached(const QString &program, const QStringList &arguments, QString &why);
void reapEnded();

class WaitedProgram {
public:
    bool start(const QString &program, const QStringList &arguments, const QString &workDir);
    bool ended();
    // Ended by a signal rather than by its own exit.
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    QString program() const { return m_process.program(); }

private:
    QProcess m_process;
};

} // namespace dalvex
