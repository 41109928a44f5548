// The two transfer runs of the main window, PC -> Norvi (CommandDownload)
// and Norvi -> PC (CommandUpload), with their steps in a fixed order:
//
//   1-6  identity entry, port override, working directory, identity check
//        (mode 2) and the identity's subdirectory  (prepareRun)
//   7-8  program before sending / identity check (mode 1)
//   9    the transfer: a list in list mode (command line, cycle), a list
//        named in the file-name field, or one file
//        after a receive: the copy step in list mode, the program after
//        receiving
//
// Paths typed with "\" are read with "/"; a leading "/" is a path with a
// drive and is used unchanged. A run-time failure inside a run is a RunError
// caught by the run's own handler (failRun), which maps it to the message
// the operator sees; none reaches the event loop.
#include "form_main.h"

#include "input_box.h"
#include "safe_copy.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include <exception>

namespace dalvex {

struct RunError {
    enum class Kind { FileNotFound, PathNotFound, Other };
    enum class Step { Transfer, NamedList, CopyStep };
    Kind kind;
    Step step;
    int number;          // the number the error report quotes
    QString description;
};

namespace {

const QString kOn = QStringLiteral("1");
constexpr int kListLineLimit = 500; // lines of "ID.HAS" that are read
constexpr int kErrFileNotFound = 53;
constexpr int kErrPathNotFound = 76;
constexpr int kErrPathFileAccess = 75;
constexpr int kWrongParameter = 7; // the engine's result for a wrong option

RunError fileError(RunError::Kind kind, RunError::Step step, const QString &path, const QString &why)
{
    const int number = kind == RunError::Kind::FileNotFound   ? kErrFileNotFound
                       : kind == RunError::Kind::PathNotFound ? kErrPathNotFound
                                                              : kErrPathFileAccess;
    return RunError{kind, step, number, path + QStringLiteral(": ") + why};
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// "C:..." on the designed system; here a path from the root.
bool hasDrive(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':'));
}

QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

// The path itself when it exists; else a file of the same name in another
// case in its directory (names are upper-cased on the way); else the path.
QString resolveExisting(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return path;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return path;
}

// Lines of a text file with CR LF or LF ends; nothing when it is missing.
bool readTextLines(const QString &path, QStringList &lines, RunError::Step step, int limit = -1)
{
    QFile file(resolveExisting(path));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(RunError::Kind::Other, step, file.fileName(), file.errorString());
    lines.clear();
    while (!file.atEnd() && (limit < 0 || lines.size() < limit)) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromLocal8Bit(line));
    }
    return true;
}

// One line with CR LF, replacing the file.
void writeTextLine(const QString &path, const QString &text, RunError::Step step)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileError(RunError::Kind::Other, step, path, file.errorString());
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (file.write(bytes) != bytes.size())
        throw fileError(RunError::Kind::Other, step, path, file.errorString());
}

bool isProgramExtension(const QString &ext)
{
    return ext == QLatin1String("PD3") || ext == QLatin1String("FN3") || ext == QLatin1String("PD4");
}

bool validIdentity(const QString &id)
{
    for (const QChar c : id) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (!digit && !letter)
            return false;
    }
    return true;
}

int itemNumber(const QString &item)
{
    bool ok = false;
    const int value = item.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

QString FormMain::MakePath(const QString &base, const QString &sub)
{
    QString b = slashes(base);
    QString s = slashes(sub);
    // One separator between the two, whatever each ended with; the root
    // keeps its own.
    if (b.size() > 1 && b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    QString path;
    if (b.isEmpty())
        path = s;
    else if (s.isEmpty())
        path = b;
    else
        path = b.endsWith(QLatin1Char('/')) ? b + s : b + QLatin1Char('/') + s;
    if (path.isEmpty())
        return path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (!QDir().mkpath(path)) {
        m_messages.context.errorNumber = kErrPathFileAccess;
        m_messages.context.errorDescription = QStringLiteral("Path/File access error: ") + path;
        m_messages.IzpisNAPAK(19);
    }
    return path;
}

QString FormMain::workingDirectory(Direction direction)
{
    const bool sending = direction == Direction::Send;
    if ((sending ? sPA : sSA) != kOn)
        return programDir;
    const QString entry = slashes((sending ? TextDirOUT : TextDirIN)->text());
    return hasDrive(entry) ? MakePath(QString(), entry) : MakePath(programDir, entry);
}

// ---------------------------------------------------------------------------
// Steps before the transfer
// ---------------------------------------------------------------------------

bool FormMain::enterIdentity()
{
    // Items 3 and 4 name the identity when the option mask asks for entry;
    // an item beginning with "COM" is the port instead. Without one from
    // the command line the operator is asked.
    const qsizetype count = items.size() - 1;
    QString id;
    bool fromCommandLine = false;
    if (count >= 3 && itemNumber(items[2]) >= 2) {
        if (!items[3].toUpper().startsWith(QLatin1String("COM"))) {
            id = items[3];
            fromCommandLine = true;
        }
        if (count >= 4 && !items[4].toUpper().startsWith(QLatin1String("COM"))) {
            id = items[4];
            fromCommandLine = true;
        }
    }
    for (;;) {
        if (!fromCommandLine) {
            const bool croatian = language == 1;
            const QString prompt = croatian ? QStringLiteral("Unesi ID broj terminala")
                                            : QStringLiteral("Vnesi ID stevilko terminala");
            m_messages.title = croatian ? QStringLiteral("UNOS PODATAKA") : QStringLiteral("VNOS PODATKOV");
            id = inputBox(this, prompt, m_messages.title);
        }
        id = id.toUpper();
        if (id.isEmpty()) {
            m_messages.IzpisNAPAK(20);
            Form_Unload();
        }
        if (validIdentity(id)) {
            idEntered = id;
            m_messages.context.idEntered = id;
            return true;
        }
        m_messages.IzpisNAPAK(21);
        // The same item would be refused again: end as for an empty entry.
        if (fromCommandLine)
            Form_Unload();
    }
}

bool FormMain::prepareRun(Direction direction)
{
    const bool sending = direction == Direction::Send;
    // 1.
    idEntered.clear();
    idRead.clear();
    reportedName.clear();
    extraOptions.clear();
    m_messages.context.idEntered.clear();
    m_messages.context.idRead.clear();
    m_messages.context.extraOptions.clear();

    // 2.
    if (sID == kOn && !enterIdentity())
        return false;

    // 3. Item 4 wins over item 3.
    for (int i = 3; i <= 4 && i < items.size(); ++i)
        if (items[i].toUpper().contains(QLatin1String("COM")))
            portOverride = items[i].toUpper();

    // 4.
    QString &workDir = sending ? workDirSend : workDirReceive;
    workDir = workingDirectory(direction);
    (sending ? m_messages.context.workDirSend : m_messages.context.workDirReceive) = workDir;

    // 5.
    if (sID != kOn && sIDp == kOn)
        CheckTerminalId(2);

    // 6.
    if (!idEntered.isEmpty()) {
        workDir = MakePath(workDir, idEntered);
        (sending ? m_messages.context.workDirSend : m_messages.context.workDirReceive) = workDir;
    }
    m_messages.context.idEntered = idEntered;
    m_messages.context.idRead = idRead;
    return true;
}

// ---------------------------------------------------------------------------
// The two commands
// ---------------------------------------------------------------------------

void FormMain::CommandDownload_Click()
{
    try {
        downloadRun();
    } catch (const RunError &error) {
        failRun(Direction::Send, error);
    } catch (const std::exception &e) {
        failRun(Direction::Send, RunError{RunError::Kind::Other, RunError::Step::Transfer, kErrPathFileAccess,
                                          QString::fromLocal8Bit(e.what())});
    }
}

void FormMain::CommandUpload_Click()
{
    try {
        uploadRun();
    } catch (const RunError &error) {
        failRun(Direction::Receive, error);
    } catch (const std::exception &e) {
        failRun(Direction::Receive, RunError{RunError::Kind::Other, RunError::Step::Transfer, kErrPathFileAccess,
                                             QString::fromLocal8Bit(e.what())});
    }
}

void FormMain::failRun(Direction direction, const RunError &error)
{
    const bool sending = direction == Direction::Send;
    m_messages.context.errorNumber = error.number;
    m_messages.context.errorDescription = error.description;
    switch (error.kind) {
    case RunError::Kind::FileNotFound:
        m_messages.IzpisNAPAK(sending ? 8 : 12);
        if (error.step == RunError::Step::NamedList)
            return; // the operator can name another list
        break;
    case RunError::Kind::PathNotFound:
        m_messages.IzpisNAPAK(8);
        break;
    case RunError::Kind::Other:
        m_messages.IzpisNAPAK(sending ? 9 : 13);
        break;
    }
    Form_Unload();
}

void FormMain::downloadRun()
{
    if (!prepareRun(Direction::Send))
        return;
    // 7.
    if (sPPA == kOn && !runOfficeProgram(true, TextProgOUT->text(), workDirSend))
        return;
    // 8.
    if (sID == kOn && sIDp == kOn)
        CheckTerminalId(1);

    // 9.
    if (listMode) {
        m_messages.context.listFile = listPath;
        processList(listPath, Direction::Send, workDirSend, true);
        return;
    }
    const QString fileName = TextFileName->text();
    if (fileName.isEmpty()) {
        m_messages.IzpisNAPAK(6);
        return;
    }
    splitter.Rezanje_vrstice_enostavno(fileName, QLatin1Char('.'));
    const QString ext = splitter.extensionPart.toUpper();
    if (ext == QLatin1String("VEN")) {
        const QString list = hasDrive(slashes(fileName)) ? slashes(fileName) : programDir + slashes(fileName);
        m_messages.context.listFile = list;
        processList(list, Direction::Send, workDirSend, false);
        return;
    }
    if (!isProgramExtension(ext) && TextOptions->text().isEmpty() && extraOptions.isEmpty()) {
        m_messages.IzpisNAPAK(7);
        return;
    }
    transferOne(Direction::Send, fileName, workDirSend);
}

void FormMain::uploadRun()
{
    if (!prepareRun(Direction::Receive))
        return;
    // 7.
    if (sID == kOn && sIDp == kOn)
        CheckTerminalId(1);

    // 8.
    if (listMode) {
        m_messages.context.listFile = listPath;
        processList(listPath, Direction::Receive, workDirReceive, true);
        copyReceivedFiles();
    } else {
        const QString fileName = TextFileName->text();
        if (fileName.isEmpty()) {
            m_messages.IzpisNAPAK(10);
            return;
        }
        splitter.Rezanje_vrstice_enostavno(fileName, QLatin1Char('.'));
        const QString namePart = splitter.namePart.toUpper();
        const QString ext = splitter.extensionPart.toUpper();
        if (ext == QLatin1String("NOT")) {
            const QString list = hasDrive(slashes(fileName)) ? slashes(fileName) : programDir + slashes(fileName);
            m_messages.context.listFile = list;
            processList(list, Direction::Receive, workDirReceive, false);
        } else {
            if (ext == QLatin1String("DAT"))
                readFieldDefinitions(namePart);
            if (!isProgramExtension(ext) && !fileName.endsWith(QLatin1String("(file)"))
                && TextOptions->text().isEmpty() && extraOptions.isEmpty()) {
                m_messages.IzpisNAPAK(11);
                return;
            }
            transferOne(Direction::Receive, fileName, workDirReceive);
        }
    }

    // 9.
    if (sSPA == kOn)
        runOfficeProgram(false, TextProgIN->text(), workDirReceive);
}

// ---------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------

void FormMain::readFieldDefinitions(const QString &namePart)
{
    // The definition file the engine wrote beside an earlier receive of the
    // same file tells its field lengths; the last "fields" line counts.
    QStringList lines;
    if (!readTextLines(workDirReceive + namePart + QStringLiteral(".FLD"), lines, RunError::Step::Transfer))
        return;
    QString fieldsLine;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("fields")))
            fieldsLine = line;
    const QStringList lengths = fieldsLine.mid(7).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (lengths.isEmpty())
        return;
    extraOptions = QStringLiteral(" +F") + lengths.join(QLatin1Char(','));
    m_messages.context.extraOptions = extraOptions;
    m_messages.IzpisNAPAK(40);
    appendTextLog(QStringLiteral("Parametri=") + extraOptions + QStringLiteral("\n\n"));
}

void FormMain::transferOne(Direction direction, const QString &fileName, const QString &workDir)
{
    const bool sending = direction == Direction::Send;
    const QString name = slashes(fileName);
    QString path = hasDrive(name) ? name : workDir + name;
    if (sending)
        path = resolveExisting(path);
    const QString options = portOptions + TextOptions->text() + extraOptions + QLatin1Char(' ') + quoted(path);
    const int code = runEngine(options, static_cast<int>(direction));
    if (code == 0) {
        pauseWithEvents(50, 10);
        ArhivaIN(reportedName, sending ? QStringLiteral("OUT") : QStringLiteral("IN"), idRead);
    }
    m_messages.PrikazRETgreske(code, reportedName + QStringLiteral(" -> ") + fileName, workDir);
}

void FormMain::processList(const QString &listFile, Direction direction, const QString &workDir, bool listRules)
{
    const bool sending = direction == Direction::Send;
    const RunError::Step step = listRules ? RunError::Step::Transfer : RunError::Step::NamedList;
    QStringList lines;
    if (!readTextLines(listFile, lines, step))
        throw fileError(RunError::Kind::FileNotFound, step, listFile, QStringLiteral("File not found"));

    // "ZALOK.DAT" tells the office how the last send of "ZAL.DAT" went: it
    // is reset to "0" after every line, except that lines after a
    // successful "ZAL.DAT" leave its "1" in place.
    bool zalSent = false;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue; // a blank line names no transfer
        if (holdsControlCharacter(line)) {
            // A NUL would cut the option string short (a receive line could
            // become a send); the line is refused as a wrong parameter.
            QString shown = line;
            for (QChar &c : shown)
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    c = u'?';
            m_messages.PrikazRETgreske(kWrongParameter, shown, workDir);
            continue;
        }
        splitter.Rezanje_vrstice_podrobno(line, QLatin1Char(';'));
        QString file;
        QString options;
        if (splitter.fields[1] == kNoSeparator) {
            file = line.trimmed();
        } else {
            file = splitter.fields[1].trimmed();
            options = splitter.fields[2];
        }
        file = slashes(file);
        QString path = hasDrive(file) ? file : workDir + file;
        if (sending)
            path = resolveExisting(path);

        if (listRules)
            applyPortOverride();
        const int code = runEngine(portOptions + options + QLatin1Char(' ') + quoted(path), static_cast<int>(direction));
        if (code == 0) {
            pauseWithEvents(50, 10);
            ArhivaIN(reportedName, sending ? QStringLiteral("OUT") : QStringLiteral("IN"), idRead);
        }
        if (listRules && sending) {
            // The office program fills "ZAL.DAT" anew once the terminal has
            // it; after a failure it stays for the next attempt.
            const bool zal = QFileInfo(file).fileName().compare(QLatin1String("ZAL.DAT"), Qt::CaseInsensitive) == 0;
            if (zal) {
                zalSent = code == 0;
                if (zalSent) {
                    QFile sent(path);
                    if (!sent.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        throw fileError(RunError::Kind::Other, step, path, sent.errorString());
                }
            }
            if (zal || !zalSent)
                writeTextLine(workDir + QStringLiteral("ZALOK.DAT"), QStringLiteral("0"), step);
        }
        m_messages.PrikazRETgreske(code, reportedName + QStringLiteral(" -> ") + path, workDir);
        if (listRules && !sending)
            pauseWithEvents(50, 10);
    }
    if (listRules && !sending)
        pauseWithEvents(50, 5);
}

// ---------------------------------------------------------------------------
// Copy step after a received list
// ---------------------------------------------------------------------------

void FormMain::copyReceivedFiles()
{
    // "ID.HAS", written by the terminal: the received files, one a line, and
    // last the directory they belong in.
    constexpr auto step = RunError::Step::CopyStep;
    QStringList lines;
    if (!readTextLines(workDirReceive + QStringLiteral("ID.HAS"), lines, step, kListLineLimit))
        return;
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return;

    const QString last = lines.takeLast();
    splitter.Rezanje_vrstice_podrobno(last, QLatin1Char(';'));
    const QString target =
        slashes(splitter.fields[1] == kNoSeparator ? last.trimmed() : splitter.fields[1].trimmed());
    const QString targetDir = hasDrive(target) ? MakePath(QString(), target) : MakePath(workDirReceive, target);

    for (const QString &line : lines) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            continue;
        // The terminal writes this list: only a file it sent into the
        // receiving directory may be copied, nothing else on the PC.
        const QString source = isPlainFileName(name) ? resolveExisting(workDirReceive + name) : QString();
        if (source.isEmpty() || !QFileInfo(source).isFile()) {
            beep();
            m_messages.PrikazRETgreske(97, name, targetDir);
            continue;
        }
        if (!QFileInfo(targetDir).isDir()) {
            m_messages.IzpisNAPAK(8);
            beep();
            m_messages.PrikazRETgreske(96, name, targetDir);
            continue;
        }
        QString why;
        switch (copyIntoDirectory(source, targetDir, QFileInfo(source).fileName(), why)) {
        case CopyOutcome::Copied:
            break;
        case CopyOutcome::SourceUnusable:
            beep();
            m_messages.PrikazRETgreske(97, name, targetDir);
            continue;
        case CopyOutcome::TargetRefused:
            beep();
            m_messages.PrikazRETgreske(96, name, targetDir);
            continue;
        case CopyOutcome::Failed:
            throw fileError(RunError::Kind::Other, step, targetDir + QFileInfo(source).fileName(), why);
        }
        // 95 is a success: it must not turn "OK.DAT" into "NE".
        const bool errorBefore = m_messages.errorFlag;
        m_messages.PrikazRETgreske(95, name, targetDir);
        m_messages.errorFlag = errorBefore;
    }
    writeTextLine(programDir + QStringLiteral("OK.DAT"),
                  m_messages.errorFlag ? QStringLiteral("NE") : QStringLiteral("OK"), step);
}

// ---------------------------------------------------------------------------

void FormMain::showPlainBox(const QString &title, const QString &text)
{
    if (m_messages.batchMode) {
        appendTextLog(title + QLatin1Char('\n') + text + QLatin1Char('\n'));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace dalvex
