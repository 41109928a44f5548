// Cycle mode (DelajKroge) and wake-up mode (DelajWakeUp).
//
// A cycle file holds one step a line: "R" receives and "W" sends through a
// one-line list ("tmp.NOT" / "tmp.VEN") that the transfer runs process in
// list mode, "X" starts an office program and waits while its wait file
// exists. Each transfer line brings its own option mask; the run flags the
// cycle started with are put back before every line and after the cycle,
// so a mask of 0 always means the window's settings, not the previous
// line's mask.
//
// Wake-up mode calls "WAKE" on the wake-up line (the window's timer) and
// runs the cycle whenever the terminal answers ready; the line is closed
// while the cycle runs, because the engine opens the same port for the
// transfers.
#include "runs.h"

#include "command_line.h"
#include "cycle_line.h"
#include "operator_texts.h"
#include "paths.h"
#include "program_starter.h"
#include "text_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace dalvex {
namespace {

constexpr int kWaitTickMs = 50;      // the wait file is looked at this often
constexpr int kDefaultProgramWaitSeconds = 30 * 60;
constexpr int kWakeReadPauseMs = 5;  // between looks at the wake-up line

RunTimeFailure fileFailure(FailureNumber number, const QString &path, const QString &why)
{
    return RunTimeFailure{RunTimeFailure::Kind::Other, static_cast<int>(number), path + QStringLiteral(": ") + why};
}

void writeOneLine(const QString &path, const QString &text)
{
    QString error;
    if (!writeTextLine(path, text, error))
        throw fileFailure(FailureNumber::PathFileAccess, path, error);
}

bool isWaitFilePresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// The longest wait for an office program: $DALVEX_PROGRAM_WAIT seconds
// when it is a whole number above 0, else half an hour.
int programWaitSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariable("DALVEX_PROGRAM_WAIT").trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : kDefaultProgramWaitSeconds;
}

// A failed cycle line: in the log, and "OKVSE.DAT" will read "NE".
void lineFailed(Runs &runs, const QString &why)
{
    runs.messages().errorFlag = true;
    runs.messages().logEntry(QStringLiteral("KRG"), why);
}

// The caption and the moving bar for as long as an office program is
// waited for.
class ProgramWaitDisplay {
public:
    ProgramWaitDisplay(RunHost &host, int language)
        : m_host(host), m_caption(operatorText(Text::WaitingForProgram, language))
    {
        m_host.showProgramWait(m_caption, m_bar.value());
    }
    ~ProgramWaitDisplay() { m_host.showProgramWait(QString(), -1); }
    ProgramWaitDisplay(const ProgramWaitDisplay &) = delete;
    ProgramWaitDisplay &operator=(const ProgramWaitDisplay &) = delete;

    void step() { m_host.showProgramWait(m_caption, m_bar.next()); }

private:
    RunHost &m_host;
    QString m_caption;
    BackAndForth m_bar;
};

bool isReceivedName(const Runs &runs, const QStringList &receivedNames, const QString &waitFile);

// Step "X": false when the program does not exist and the cycle ends.
bool runProgramLine(Runs &runs, const CycleLine &line, const QStringList &receivedNames)
{
    const QString dir = underDirectory(runs.options.programDir, line.programDir());
    const QString program = dir + slashes(line.program());
    if (!line.waitFile().trimmed().isEmpty() && isReceivedName(runs, receivedNames, dir + slashes(line.waitFile()))) {
        lineFailed(runs, QStringLiteral("%1: the wait file is a file the terminal sends; the line is not run")
                             .arg(dir + slashes(line.waitFile())));
        return true;
    }
    if (!QFileInfo(program).isFile()) {
        runs.messages().IzpisNAPAK(Msg::CycleProgramMissing,
                                   {.cycleProgram = line.program(), .cycleDirectory = line.programDir()},
                                   Messages::Show::Always);
        return false;
    }
    // Not waited for: the wait file, not the program's end, says when the
    // cycle may go on.
    if (!startUnwaited(program))
        throw fileFailure(FailureNumber::PathFileAccess, program, QStringLiteral("cannot be started"));

    const QString waitFile = dir + slashes(line.waitFile());
    ProgramWaitDisplay display(runs.host(), runs.messages().language);
    const int limitSeconds = programWaitSeconds();
    QElapsedTimer waited;
    waited.start();
    while (isWaitFilePresent(waitFile)) {
        if (waited.elapsed() >= qint64{limitSeconds} * 1000) {
            lineFailed(runs, QStringLiteral("%1: still there after %2 s, no longer waited for").arg(waitFile).arg(limitSeconds));
            break;
        }
        display.step();
        runs.pauseWithEvents(1, kWaitTickMs);
        reapEnded();
    }
    return true;
}

// A wait file that a receive could have written would let the terminal
// hold the cycle: refused, as a failed line.
bool isReceivedName(const Runs &runs, const QStringList &receivedNames, const QString &waitFile)
{
    const QFileInfo wait(waitFile);
    return receivedNames.contains(wait.fileName(), Qt::CaseInsensitive)
           || runs.state.writtenByReceives.contains(wait.absoluteFilePath());
}

// Steps "R" and "W": the one-line list, the line's mask, the transfer.
void runTransferLine(Runs &runs, const CycleLine &line, const Runs::SavedFlags &windowFlags)
{
    const bool sending = line.kind == CycleKind::Send;
    const QString list = runs.options.programDir + (sending ? QStringLiteral("tmp.VEN") : QStringLiteral("tmp.NOT"));
    writeOneLine(list, listLineOf(line));
    const int mask = toWholeNumber(line.mask);
    runs.restoreFlags(windowFlags);
    runs.applyCycleMask(mask);
    runs.state.listMode = true;
    runs.state.listPath = list;
    if (!sending) {
        runs.receive({});
        return;
    }
    if (sendsCycleStatus(line.file)) {
        writeOneLine(runs.options.programDir + QStringLiteral("OKVSE.DAT"),
                     runs.messages().errorFlag ? QStringLiteral("NE") : QStringLiteral("OK"));
        runs.pauseWithEvents(100, 10);
    }
    runs.send({});
}

void runCycle(Runs &runs, const QString &cyclePath, const Runs::SavedFlags &windowFlags)
{
    // The command line upper-cases the cycle file's name.
    const QString found = findIgnoringCase(cyclePath);
    LineReader reader;
    QString error;
    switch (reader.open(found, error)) {
    case LineReader::Opened::Missing:
        throw fileFailure(FailureNumber::FileNotFound, cyclePath, QStringLiteral("File not found"));
    case LineReader::Opened::Unusable:
        throw fileFailure(FailureNumber::PathFileAccess, found, error);
    case LineReader::Opened::Yes:
        break;
    }
    runs.state.writtenByReceives.clear();
    QStringList receivedNames; // the files of the receive lines so far
    QByteArray bytes;
    for (;;) {
        const LineReader::Next next = reader.next(bytes, error);
        if (next == LineReader::Next::End)
            return;
        if (next == LineReader::Next::Failed)
            throw fileFailure(FailureNumber::PathFileAccess, found, error);
        // A line over the cap is a wrong line, as any line it could be.
        const CycleLine line = next == LineReader::Next::TooLong
                                   ? CycleLine{}
                                   : parseCycleLine(QString::fromLocal8Bit(bytes));
        switch (line.kind) {
        case CycleKind::Receive:
            receivedNames << QFileInfo(slashes(line.file)).fileName();
            runTransferLine(runs, line, windowFlags);
            break;
        case CycleKind::Send:
            runTransferLine(runs, line, windowFlags);
            break;
        case CycleKind::Program:
            if (!runProgramLine(runs, line, receivedNames))
                return;
            break;
        case CycleKind::Wrong:
            runs.messages().IzpisNAPAK(Msg::WrongCycleLine, {}, Messages::Show::Always);
            break;
        }
    }
}

} // namespace

Runs::SavedFlags Runs::saveFlags() const
{
    return {options.flags, m_markedMask};
}

void Runs::restoreFlags(const SavedFlags &saved)
{
    options.flags = saved.flags;
    m_markedMask = saved.markedMask;
}

void Runs::DelajKroge()
{
    // A cycle runs unattended: its messages are logged, not shown, and its
    // status files start afresh.
    m_messages.suppressBoxes = true;
    QFile::remove(options.programDir + QStringLiteral("OK.DAT"));
    QFile::remove(options.programDir + QStringLiteral("OKVSE.DAT"));
    m_messages.errorFlag = false;

    // The lines overwrite the list path; the cycle file's name must survive
    // for the next cycle of wake-up mode.
    const QString cyclePath = state.wakeUp ? state.wakeCyclePath : state.listPath;
    const bool savedListMode = state.listMode;
    const SavedFlags windowFlags = saveFlags();
    try {
        runCycle(*this, cyclePath, windowFlags);
    } catch (const RunTimeFailure &failure) {
        m_messages.IzpisNAPAK(Msg::CycleFailure,
                              {.errorNumber = failure.number, .errorDescription = failure.description},
                              Messages::Show::Always);
        m_host.endProgram();
    }
    restoreFlags(windowFlags);
    state.listMode = savedListMode;
    state.listPath = cyclePath;
    applyCycleMask(0);
}

void Runs::DelajWakeUp()
{
    const auto openLine = [this] {
        if (wakeLine.open())
            return;
        m_messages.IzpisNAPAK(Msg::CycleFailure,
                              {.errorNumber = static_cast<int>(FailureNumber::PathFileAccess),
                               .errorDescription = WakeLine::deviceName() + QStringLiteral(": cannot be opened")},
                              Messages::Show::Always);
        m_host.setWakeTimer(false);
        m_host.deferClose(false);
        m_host.endProgram();
    };

    m_host.enterWakeUpMode();
    m_host.setWakeTimer(true);
    openLine();
    pauseWithEvents(50, 10);
    callTerminal();
    pauseWithEvents(50, 10);

    // Until the window is closed; the close is answered here, never from
    // inside event processing.
    m_host.deferClose(true);
    while (!m_host.closeRequested()) {
        const QString answer = wakeLine.readAll();
        if (answer.isEmpty()) {
            pauseWithEvents(1, kWakeReadPauseMs);
            continue;
        }
        switch (classifyWakeAnswer(answer)) {
        case WakeAnswer::NoProgram:
            m_messages.IzpisNAPAK(Msg::WakeNoProgram);
            break;
        case WakeAnswer::Ready:
            wakeLine.close();
            m_host.setWakeTimer(false);
            // While a cycle runs a close ends the program at once, as anywhere else.
            m_host.deferClose(false);
            DelajKroge();
            m_host.deferClose(true);
            openLine();
            // Answers to the calls made before the cycle are stale now.
            wakeLine.readAll();
            m_host.setWakeTimer(true);
            break;
        case WakeAnswer::Unexpected:
            m_messages.IzpisNAPAK(Msg::WakeUnexpectedAnswer);
            break;
        }
    }
    m_host.setWakeTimer(false);
    wakeLine.close();
    m_host.deferClose(false);
    m_host.endProgram();
}

} // namespace dalvex
