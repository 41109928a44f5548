// Cycle mode (DelajKroge) and wake-up mode (DelajWakeUp).
//
// A cycle file holds one step a line: "R" receives and "W" sends through a
// one-line list ("tmp.NOT" / "tmp.VEN") that the transfer commands process
// in list mode, "X" starts an office program and waits while its wait file
// exists. Each transfer line brings its own option mask; the run flags the
// cycle started with are put back before every line and after the cycle,
// so a mask of 0 always means the window's settings, not the previous
// line's mask.
//
// Wake-up mode calls "WAKE" on the wake-up line (TimerWKP) and runs the
// cycle whenever the terminal answers ready; the line is closed while the
// cycle runs, because the engine opens the same port for the transfers.
#include "cycle_line.h"
#include "form_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <array>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace dalvex {
namespace {

constexpr int kErrFileNotFound = 53;
constexpr int kErrPathFileAccess = 75;
constexpr int kWaitTickMs = 50;      // the wait file is looked at this often
constexpr int kWakeReadPauseMs = 5;  // between looks at the wake-up line

RunTimeFailure fileFailure(int number, const QString &path, const QString &why)
{
    return RunTimeFailure{RunTimeFailure::Kind::Other, number, path + QStringLiteral(": ") + why};
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// A directory written with a drive (here: from the root) is used as it is;
// any other is taken under the program directory.
QString cycleDirectory(const FormMain &form, const QString &field)
{
    const QString dir = slashes(field);
    const bool absolute = dir.startsWith(QLatin1Char('/')) || (dir.size() > 1 && dir.at(1) == QLatin1Char(':'));
    return absolute ? dir : form.programDir + dir;
}

// The cycle file as named, or the same name in another case: the command
// line upper-cases it.
QString existingCycleFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return path;
}

void writeOneLine(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileFailure(kErrPathFileAccess, path, file.errorString());
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw fileFailure(kErrPathFileAccess, path, file.errorString());
}

bool isWaitFilePresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// The six run flags and the colour of their boxes, as the cycle found them.
class RunFlags {
public:
    explicit RunFlags(FormMain &form)
        : m_form(form),
          m_flags{form.sID, form.sIDp, form.sPA, form.sPPA, form.sSA, form.sSPA},
          m_styles{}
    {
        const auto boxes = this->boxes();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            m_styles[i] = boxes[i]->styleSheet();
    }
    void restore() const
    {
        const std::array<QString *, 6> flags{&m_form.sID, &m_form.sIDp, &m_form.sPA,
                                             &m_form.sPPA, &m_form.sSA, &m_form.sSPA};
        const auto boxes = this->boxes();
        for (std::size_t i = 0; i < flags.size(); ++i) {
            *flags[i] = m_flags[i];
            boxes[i]->setStyleSheet(m_styles[i]);
        }
    }

private:
    std::array<QCheckBox *, 6> boxes() const
    {
        return {m_form.CheckIdVnos, m_form.CheckIDpreverjanje, m_form.CheckPosACTIVE,
                m_form.CheckProgOutACT, m_form.CheckSprACTIVE, m_form.CheckProgInACT};
    }

    FormMain &m_form;
    std::array<QString, 6> m_flags;
    std::array<QString, 6> m_styles;
};

// The status label in red with the waiting caption and the moving bar, for
// as long as an office program is waited for.
class ProgramWaitDisplay {
public:
    explicit ProgramWaitDisplay(FormMain &form)
        : m_form(form), m_caption(form.LabelLog->text()), m_palette(form.LabelLog->palette())
    {
        QPalette red = m_palette;
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        form.LabelLog->setPalette(red);
        form.ProgressBar1->setValue(m_bar.value());
        form.ProgressBar1->setVisible(true);
        form.LabelLog->setText(form.language == 1 ? QStringLiteral("CEKAM PROGRAM")
                                                  : QStringLiteral("CAKAM ZUN.PROG."));
    }
    ~ProgramWaitDisplay()
    {
        m_form.LabelLog->setPalette(m_palette);
        m_form.LabelLog->setText(m_caption);
        m_form.ProgressBar1->setVisible(false);
    }
    ProgramWaitDisplay(const ProgramWaitDisplay &) = delete;
    ProgramWaitDisplay &operator=(const ProgramWaitDisplay &) = delete;

    void step() { m_form.ProgressBar1->setValue(m_bar.next()); }

private:
    FormMain &m_form;
    QString m_caption;
    QPalette m_palette;
    BackAndForth m_bar;
};

// Programs of X lines run on their own; their ends are collected here so no
// zombie is left while the program lives on.
std::vector<pid_t> &unwaitedPrograms()
{
    static std::vector<pid_t> pids;
    return pids;
}

void reapEndedPrograms()
{
    auto &pids = unwaitedPrograms();
    std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool startUnwaited(const QString &program)
{
    reapEndedPrograms();
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    unwaitedPrograms().push_back(pid);
    return true;
}

// Step "X": false when the program does not exist and the cycle ends.
bool runProgramLine(FormMain &form, const CycleLine &line)
{
    Messages &messages = form.messages();
    const QString dir = cycleDirectory(form, line.field2);
    const QString program = dir + slashes(line.field3);
    messages.context.cycleProgram = line.field3;
    messages.context.cycleDirectory = line.field2;
    if (!QFileInfo(program).isFile()) {
        messages.suppressBoxes = false;
        messages.IzpisNAPAK(39);
        return false;
    }
    // Not waited for: the wait file, not the program's end, says when the
    // cycle may go on.
    if (!startUnwaited(program))
        throw fileFailure(kErrPathFileAccess, program, QStringLiteral("cannot be started"));

    const QString waitFile = dir + slashes(line.field4);
    ProgramWaitDisplay display(form);
    while (isWaitFilePresent(waitFile)) {
        display.step();
        form.pauseWithEvents(1, kWaitTickMs);
        reapEndedPrograms();
    }
    return true;
}

// Steps "R" and "W": the one-line list, the line's mask, the transfer.
void runTransferLine(FormMain &form, const CycleLine &line, const RunFlags &windowFlags)
{
    const bool sending = line.kind == CycleKind::Send;
    const QString list = form.programDir + (sending ? QStringLiteral("tmp.VEN") : QStringLiteral("tmp.NOT"));
    writeOneLine(list, listLineOf(line));
    const int mask = toWholeNumber(line.field2);
    windowFlags.restore();
    form.ApplyCycleMask(mask);
    form.listMode = true;
    form.listPath = list;
    if (!sending) {
        form.CommandUpload_Click();
        return;
    }
    if (sendsCycleStatus(line.field3)) {
        writeOneLine(form.programDir + QStringLiteral("OKVSE.DAT"),
                     form.messages().errorFlag ? QStringLiteral("NE") : QStringLiteral("OK"));
        form.pauseWithEvents(100, 10);
    }
    form.CommandDownload_Click();
}

void runCycle(FormMain &form, const QString &cyclePath, const RunFlags &windowFlags)
{
    QFile file(existingCycleFile(cyclePath));
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(file.exists() ? kErrPathFileAccess : kErrFileNotFound, cyclePath, file.errorString());
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        const CycleLine line = parseCycleLine(form.splitter, QString::fromLocal8Bit(bytes));
        switch (line.kind) {
        case CycleKind::Receive:
        case CycleKind::Send:
            runTransferLine(form, line, windowFlags);
            break;
        case CycleKind::Program:
            if (!runProgramLine(form, line))
                return;
            break;
        case CycleKind::Wrong:
            form.messages().suppressBoxes = false;
            form.messages().IzpisNAPAK(33);
            break;
        }
    }
}

// Turns a close of the window into a request the wake-up loop answers at
// its next look, so the shutdown runs from the loop and never from inside
// event processing.
class CloseRequest : public QObject {
public:
    explicit CloseRequest(FormMain &form) : m_form(form) { watch(); }
    ~CloseRequest() override { m_form.removeEventFilter(this); }
    CloseRequest(const CloseRequest &) = delete;
    CloseRequest &operator=(const CloseRequest &) = delete;

    void watch() { m_form.installEventFilter(this); }
    // While a cycle runs a close ends the program at once, as anywhere else.
    void ignore() { m_form.removeEventFilter(this); }
    bool requested() const { return m_requested; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_form && event->type() == QEvent::Close) {
            m_requested = true;
            event->ignore(); // the window stays until the shutdown ends it
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FormMain &m_form;
    bool m_requested = false;
};

} // namespace

void FormMain::DelajKroge()
{
    // 1.
    m_messages.suppressBoxes = true;
    QFile::remove(programDir + QStringLiteral("OK.DAT"));
    QFile::remove(programDir + QStringLiteral("OKVSE.DAT"));
    m_messages.errorFlag = false;

    // The lines overwrite the list path; the cycle file's name must survive
    // for the next cycle of wake-up mode.
    const QString cyclePath = wakeUp ? wakeCyclePath : listPath;
    const bool savedListMode = listMode;
    const RunFlags windowFlags(*this);
    try {
        runCycle(*this, cyclePath, windowFlags);
    } catch (const RunTimeFailure &failure) {
        m_messages.context.errorNumber = failure.number;
        m_messages.context.errorDescription = failure.description;
        m_messages.suppressBoxes = false;
        m_messages.IzpisNAPAK(36);
        Form_Unload();
    }
    windowFlags.restore();
    listMode = savedListMode;
    listPath = cyclePath;
    ApplyCycleMask(0);
}

void FormMain::DelajWakeUp()
{
    const QString wake = QStringLiteral("WAKE");
    const auto openLine = [this] {
        if (wakeLine.open())
            return;
        m_messages.context.errorNumber = kErrPathFileAccess;
        m_messages.context.errorDescription = WakeLine::deviceName() + QStringLiteral(": cannot be opened");
        m_messages.suppressBoxes = false;
        m_messages.IzpisNAPAK(36);
        TimerWKP->stop();
        Form_Unload();
    };

    // 1.
    CommandDownload->setEnabled(false);
    CommandUpload->setEnabled(false);
    CmdIZLAZ->setEnabled(false);
    TimerWKP->start();

    // 2.
    openLine();
    pauseWithEvents(50, 10);
    wakeLine.write(wake);
    pauseWithEvents(50, 10);

    // 3. Until the window is closed.
    CloseRequest close(*this);
    while (!close.requested()) {
        const QString answer = wakeLine.readAll();
        if (answer.isEmpty()) {
            pauseWithEvents(1, kWakeReadPauseMs);
            continue;
        }
        switch (classifyWakeAnswer(answer)) {
        case WakeAnswer::NoProgram:
            m_messages.IzpisNAPAK(41);
            break;
        case WakeAnswer::Ready:
            wakeLine.close();
            TimerWKP->stop();
            close.ignore();
            DelajKroge();
            close.watch();
            openLine();
            // Answers to the calls made before the cycle are stale now.
            wakeLine.readAll();
            TimerWKP->start();
            break;
        case WakeAnswer::Unexpected:
            m_messages.IzpisNAPAK(42);
            break;
        }
    }
    TimerWKP->stop();
    wakeLine.close();
    Form_Unload();
}

} // namespace dalvex
