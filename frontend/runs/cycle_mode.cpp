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
#include "run_pause.h"
#include "text_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace dalvex {
namespace {

constexpr int kWaitTickMs = 50; // the wait file is looked at this often
constexpr int kDefaultProgramWaitSeconds = 30 * 60;
constexpr int kWakeReadPauseMs = 5; // between looks at the wake-up line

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

// What the steps of one cycle work with.
struct Cycle {
    Runs &runs;
    RunHost &host;
    Messages &messages;
    // Puts back the run flags the cycle started with.
    std::function<void()> restoreWindowFlags;
};

// A failed cycle line: in the log, and "OKVSE.DAT" will read "NE".
void lineFailed(Cycle &cycle, const QString &why)
{
    cycle.messages.errorFlag = true;
    cycle.messages.logEntry(QStringLiteral("KRG"), why);
}

// The caption and the moving bar for as long as an office program is
// waited for.
class ProgramWaitDisplay {
public:
    ProgramWaitDisplay(RunHost &host, int language)
        : m_host(host)
        , m_caption(operatorText(Text::WaitingForProgram, language))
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
bool runProgramLine(Cycle &cycle, const CycleLine &line, const QStringList &receivedNames)
{
    Runs &runs = cycle.runs;
    const QString dir = underDirectory(runs.options.programDir, line.programDir());
    const QString program = dir + slashes(line.program());
    if (!line.waitFile().trimmed().isEmpty() && isReceivedName(runs, receivedNames, dir + slashes(line.waitFile()))) {
        lineFailed(cycle,
            QStringLiteral("%1: the wait file is a file the terminal sends; the line is not run")
                .arg(dir + slashes(line.waitFile())));
        return true;
    }
    if (!QFileInfo(program).isFile()) {
        cycle.messages.IzpisNAPAK(Msg::CycleProgramMissing,
            {.cycleProgram = line.program(), .cycleDirectory = line.programDir()}, Messages::Show::Always);
        return false;
    }
    // Not waited for: the wait file, not the program's end, says when the
    // cycle may go on.
    if (!startUnwaited(program))
        throw fileFailure(FailureNumber::PathFileAccess, program, QStringLiteral("cannot be started"));

    const QString waitFile = dir + slashes(line.waitFile());
    ProgramWaitDisplay display(cycle.host, runs.messages().language);
    const int limitSeconds = programWaitSeconds();
    QElapsedTimer waited;
    waited.start();
    while (isWaitFilePresent(waitFile)) {
        if (waited.elapsed() >= qint64{limitSeconds} * 1000) {
            lineFailed(cycle,
                QStringLiteral("%1: still there after %2 s, no longer waited for").arg(waitFile).arg(limitSeconds));
            break;
        }
        display.step();
        pauseWithEvents(cycle.host, {1, kWaitTickMs});
        reapEnded();
    }
    return true;
}

// A wait file that a receive could have written would let the terminal
// hold the cycle: refused, as a failed line.
bool isReceivedName(const Runs &runs, const QStringList &receivedNames, const QString &waitFile)
{
    const QFileInfo wait(waitFile);
    return receivedNames.contains(wait.fileName(), Qt::CaseInsensitive) ||
        runs.state.writtenByReceives.contains(wait.absoluteFilePath());
}

// Steps "R" and "W": the one-line list, the line's mask, the transfer.
RunOutcome runTransferLine(Cycle &cycle, const CycleLine &line)
{
    Runs &runs = cycle.runs;
    const bool sending = line.kind == CycleKind::Send;
    const QString list = runs.options.programDir + (sending ? QStringLiteral("tmp.VEN") : QStringLiteral("tmp.NOT"));
    writeOneLine(list, listLineOf(line));
    const int mask = toWholeNumber(line.mask);
    cycle.restoreWindowFlags();
    runs.applyCycleMask(mask);
    runs.state.listMode = true;
    runs.state.listPath = list;
    if (!sending)
        return runs.receive({});
    if (sendsCycleStatus(line.file)) {
        writeOneLine(runs.options.programDir + QStringLiteral("OKVSE.DAT"),
            cycle.messages.errorFlag ? QStringLiteral("NE") : QStringLiteral("OK"));
        pauseWithEvents(cycle.host, kBeforeCycleStatus);
    }
    return runs.send({});
}

RunOutcome runCycle(Cycle &cycle, const QString &cyclePath)
{
    Runs &runs = cycle.runs;
    // The command line upper-cases the cycle file's name.
    const QString found = findIgnoringCase(cyclePath);
    LineReader reader;
    QString error;
    switch (reader.open(found, error)) {
    case LineReader::Opened::Missing:
        throw fileFailure(FailureNumber::FileNotFound, cyclePath, QStringLiteral("File not found"));
    case LineReader::Opened::Unusable: throw fileFailure(FailureNumber::PathFileAccess, found, error);
    case LineReader::Opened::Yes: break;
    }
    runs.state.writtenByReceives.clear();
    QStringList receivedNames; // the files of the receive lines so far
    QByteArray bytes;
    for (;;) {
        const LineReader::Next next = reader.next(bytes, error);
        if (next == LineReader::Next::End)
            return RunOutcome::GoOn;
        if (next == LineReader::Next::Failed)
            throw fileFailure(FailureNumber::PathFileAccess, found, error);
        // A line over the cap is a wrong line, as any line it could be.
        const CycleLine line =
            next == LineReader::Next::TooLong ? CycleLine{} : parseCycleLine(QString::fromLocal8Bit(bytes));
        switch (line.kind) {
        case CycleKind::Receive:
            receivedNames << QFileInfo(slashes(line.file)).fileName();
            if (runTransferLine(cycle, line) == RunOutcome::EndProgram)
                return RunOutcome::EndProgram;
            break;
        case CycleKind::Send:
            if (runTransferLine(cycle, line) == RunOutcome::EndProgram)
                return RunOutcome::EndProgram;
            break;
        case CycleKind::Program:
            if (!runProgramLine(cycle, line, receivedNames))
                return RunOutcome::GoOn;
            break;
        case CycleKind::Wrong: cycle.messages.IzpisNAPAK(Msg::WrongCycleLine, {}, Messages::Show::Always); break;
        }
    }
}

} // namespace

Runs::SavedFlags Runs::saveFlags() const { return {options.flags, m_markedMask}; }

void Runs::restoreFlags(const SavedFlags &saved)
{
    options.flags = saved.flags;
    m_markedMask = saved.markedMask;
}

RunOutcome Runs::DelajKroge()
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
    Cycle cycle{*this, m_host, m_messages, [this, &windowFlags] { restoreFlags(windowFlags); }};
    try {
        if (runCycle(cycle, cyclePath) == RunOutcome::EndProgram)
            return RunOutcome::EndProgram;
    } catch (const RunTimeFailure &failure) {
        m_messages.IzpisNAPAK(Msg::CycleFailure,
            {.errorNumber = failure.number, .errorDescription = failure.description}, Messages::Show::Always);
        return RunOutcome::EndProgram;
    }
    restoreFlags(windowFlags);
    state.listMode = savedListMode;
    state.listPath = cyclePath;
    applyCycleMask(0);
    return RunOutcome::GoOn;
}

RunOutcome Runs::DelajWakeUp()
{
    // False when the line cannot be opened: the program is to end.
    const auto openLine = [this] {
        if (wakeLine.open())
            return true;
        m_messages.IzpisNAPAK(Msg::CycleFailure,
            {.errorNumber = static_cast<int>(FailureNumber::PathFileAccess),
                .errorDescription = WakeLine::deviceName() + QStringLiteral(": cannot be opened")},
            Messages::Show::Always);
        m_host.setWakeTimer(false);
        m_host.deferClose(false);
        return false;
    };

    m_host.enterWakeUpMode();
    m_host.setWakeTimer(true);
    if (!openLine())
        return RunOutcome::EndProgram;
    pauseWithEvents(m_host, kWakeLineSettle);
    callTerminal();
    pauseWithEvents(m_host, kWakeLineSettle);

    // Until the window is closed; the close is answered here, never from
    // inside event processing.
    m_host.deferClose(true);
    while (!m_host.closeRequested()) {
        const QString answer = wakeLine.readAll();
        if (answer.isEmpty()) {
            pauseWithEvents(m_host, {1, kWakeReadPauseMs});
            continue;
        }
        switch (classifyWakeAnswer(answer)) {
        case WakeAnswer::NoProgram: m_messages.IzpisNAPAK(Msg::WakeNoProgram); break;
        case WakeAnswer::Ready:
            wakeLine.close();
            m_host.setWakeTimer(false);
            // While a cycle runs a close ends the program at once, as anywhere else.
            m_host.deferClose(false);
            if (DelajKroge() == RunOutcome::EndProgram)
                return RunOutcome::EndProgram;
            m_host.deferClose(true);
            if (!openLine())
                return RunOutcome::EndProgram;
            // Answers to the calls made before the cycle are stale now.
            wakeLine.readAll();
            m_host.setWakeTimer(true);
            break;
        case WakeAnswer::Unexpected: m_messages.IzpisNAPAK(Msg::WakeUnexpectedAnswer); break;
        }
    }
    m_host.setWakeTimer(false);
    wakeLine.close();
    m_host.deferClose(false);
    return RunOutcome::EndProgram;
}

} // namespace dalvex
