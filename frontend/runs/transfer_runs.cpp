// The two transfer runs, PC -> Norvi (send) and Norvi -> PC (receive).
//
// Both begin alike (prepareRun): identity entry, the command line's port,
// the working directory, the identity taken from "id.dat" (check without
// entry) and the identity's own subdirectory. Sending then runs the office
// program and the identity check before the transfer; receiving checks the
// identity before and runs the office program after it, and after a list
// copies the received files ("ID.HAS").
//
// A run-time failure inside a run is a TransferRunError caught by the run's
// own handler (failRun), which maps it to the message the operator sees.
#include "runs.h"

#include "command_line.h"
#include "confined_dir.h"
#include "copy_roots.h"
#include "line_split.h"
#include "list_rules.h"
#include "messages.h"
#include "operator_texts.h"
#include "paths.h"
#include "program_results.h"
#include "run_pause.h"
#include "safe_copy.h"
#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <optional>

namespace dalvex {

// Thrown only inside a run and caught by send or receive, which hand it to failRun. Kind picks the
// operator's message, and Step decides whether a missing list still lets the program go on.
struct TransferRunError {
    enum class Kind { FileNotFound, PathNotFound, Other };
    enum class Step { Transfer, NamedList, CopyStep };
    Kind kind;
    Step step;
    FailureNumber number; // the number the error report quotes
    QString description;
};

namespace {

using RunError = TransferRunError;
constexpr int kListLineLimit = 500; // lines of "ID.HAS" that are read

// Builds the error a run throws. Kind picks the quoted number, and the description joins path and
// reason: FileNotFound with "C:/D/A.VEN" and "File not found" gives "C:/D/A.VEN: File not found".
RunError fileError(RunError::Kind kind, RunError::Step step, const QString &path, const QString &why)
{
    // Every kind other than the two named ones reports the general path/file access number.
    const FailureNumber number = kind == RunError::Kind::FileNotFound ? FailureNumber::FileNotFound
        : kind == RunError::Kind::PathNotFound                        ? FailureNumber::PathNotFound
                                                                      : FailureNumber::PathFileAccess;
    return RunError{kind, step, number, path + QStringLiteral(": ") + why};
}

// Lines of a text file in any case of its name; false when it is missing.
bool readLines(const QString &path, std::vector<TextLine> &lines, RunError::Step step, int limit = -1)
{
    // The name is looked up ignoring case first, so "id.has" on disk answers a request for
    // "ID.HAS".
    QString error;
    const QString found = findIgnoringCase(path);
    if (readTextLines(found, lines, error, limit))
        return true;
    // A failed read with no error text means the file is missing, and the caller decides what that
    // means. A failed read with a text is a real read failure and aborts the run at the given
    // step.
    if (!error.isEmpty())
        throw fileError(RunError::Kind::Other, step, found, error);
    return false;
}

// How a list line that cannot be used is shown: what it held, control
// characters as "?", or a note for a line over the cap.
QString shownBadLine(const QString &line, bool tooLong)
{
    // A line over the cap is not shown, because only part of it was read; the note names the cap
    // instead.
    if (tooLong)
        return QStringLiteral("(> %1 bytes)").arg(kLineCap);
    QString shown = line;
    // Control characters, DEL among them, become "?" so a refused line stays one printable line in
    // the messages and the log: "A<TAB>B" shows as "A?B".
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return shown;
}

// A status file that cannot be written aborts the run as an Other error, which failRun shows as a
// send or receive failure.
void writeLine(const QString &path, const QString &text, RunError::Step step)
{
    QString error;
    if (!writeTextLine(path, text, error))
        throw fileError(RunError::Kind::Other, step, path, error);
}

// The direction word ArhivaIN expects.
QString directionWord(Direction direction)
{
    return direction == Direction::Send ? QStringLiteral("OUT") : QStringLiteral("IN");
}

} // namespace

// Joins base and sub and creates every missing directory on the way. An empty join skips mkpath.
QString Runs::MakePath(const QString &base, const QString &sub)
{
    const QString path = joinPath(base, sub);
    // A failed mkpath is reported, but the path is still returned, so the caller goes on and later
    // steps meet the directory as it is.
    if (!path.isEmpty() && !QDir().mkpath(path))
        m_messages.IzpisNAPAK(Msg::PathFailure,
            {.errorNumber = static_cast<int>(FailureNumber::PathFileAccess),
                .errorDescription = QStringLiteral("Path/File access error: ") + path});
    return path;
}

// Picks the directory a run reads from or writes to. When the own-directory flag for that
// direction is off, it is the program's own directory.
QString Runs::workingDirectory(Direction direction)
{
    const bool sending = direction == Direction::Send;
    if (!options.flags[sending ? RunFlag::OwnSendDir : RunFlag::OwnReceiveDir])
        return options.programDir;
    // The typed entry, with slashes made uniform, stands alone when it names a drive. Otherwise it
    // goes under programDir: "IN" with programDir "C:/D/" becomes MakePath("C:/D/", "IN").
    const QString entry = slashes(sending ? options.dirSend : options.dirReceive);
    return hasDrive(entry) ? MakePath(QString(), entry) : MakePath(options.programDir, entry);
}

// Sets state.idEntered, or ends the program after saying why.
RunOutcome Runs::enterIdentity()
{
    // Without an identity from the command line the operator is asked.
    const std::optional<QString> item = identityItem(state.items);
    // Loops only for typed answers: a wrong typed identity asks again, while a command-line
    // identity gets one try.
    for (;;) {
        QString id = item
            ? *item
            : m_host.ask(operatorText(Text::IdentityPrompt, m_messages.language), m_messages.promptTitle());
        // Upper-cased before any check, so a typed "ab12" is checked and stored as "AB12".
        id = id.toUpper();
        if (id.isEmpty()) {
            m_messages.IzpisNAPAK(Msg::IdentityEmpty);
            return RunOutcome::EndProgram;
        }
        if (isIdentity(id)) {
            state.idEntered = id;
            return RunOutcome::GoOn;
        }
        m_messages.IzpisNAPAK(Msg::IdentityWrongCharacter);
        // The same item would be refused again: end as for an empty entry.
        if (item)
            return RunOutcome::EndProgram;
    }
}

// Runs the steps both runs share, in this order: identity entry, port, working directory, the
// check that takes the identity from "id.dat", then the identity's subdirectory.
RunOutcome Runs::prepareRun(Direction direction)
{
    const bool sending = direction == Direction::Send;
    // Clears what an earlier run left, so its identity, reported name or field options cannot leak
    // into this one. readFieldDefinitions may set extraOptions again later.
    state.idEntered.clear();
    state.idRead.clear();
    state.reportedName.clear();
    state.extraOptions.clear();

    if (options.flags[RunFlag::IdEntry] && enterIdentity() == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    // The port is only set here, never cleared, so an override from the command line stays for
    // later runs.
    if (const QString port = portItem(state.items); !port.isEmpty())
        state.portOverride = port;

    QString &workDir = sending ? state.workDirSend : state.workDirReceive;
    workDir = workingDirectory(direction);
    // Mode 2 runs only when no identity was entered. With entry, the mode 1 check comes later in
    // sendRun or receiveRun.
    if (!options.flags[RunFlag::IdEntry] && options.flags[RunFlag::IdCheck] &&
        CheckTerminalId(2) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    // The subdirectory is added after the check and only for an entered identity. With ID "T1" and
    // workDir "C:/D/IN/", the run works in MakePath("C:/D/IN/", "T1").
    if (!state.idEntered.isEmpty())
        workDir = MakePath(workDir, state.idEntered);
    return RunOutcome::GoOn;
}

// Keeps errors inside the run: a RunError goes to failRun as it is, and any other std::exception
// becomes an Other error at the transfer step.
RunOutcome Runs::send(const RunRequest &request)
{
    try {
        return sendRun(request);
    } catch (const RunError &error) {
        return failRun(Direction::Send, error);
    } catch (const std::exception &e) {
        // The exception's text is read in the local 8-bit encoding and becomes the description the
        // error report quotes.
        return failRun(Direction::Send,
            RunError{RunError::Kind::Other, RunError::Step::Transfer, FailureNumber::PathFileAccess,
                QString::fromLocal8Bit(e.what())});
    }
}

RunOutcome Runs::receive(const RunRequest &request)
{
    try {
        return receiveRun(request);
    } catch (const RunError &error) {
        return failRun(Direction::Receive, error);
    } catch (const std::exception &e) {
        return failRun(Direction::Receive,
            RunError{RunError::Kind::Other, RunError::Step::Transfer, FailureNumber::PathFileAccess,
                QString::fromLocal8Bit(e.what())});
    }
}

// Maps an error to the operator's message and to the outcome. Every case ends the program except a
// missing list named in the request.
RunOutcome Runs::failRun(Direction direction, const TransferRunError &error)
{
    const bool sending = direction == Direction::Send;
    const MessageArgs args{
        .listFile = m_listFile, .errorNumber = static_cast<int>(error.number), .errorDescription = error.description};
    // FileNotFound picks the list message for the direction. PathNotFound uses the send list
    // message in both directions. Other becomes a send or receive failure.
    switch (error.kind) {
    case RunError::Kind::FileNotFound:
        m_messages.IzpisNAPAK(sending ? Msg::ListMissing : Msg::ReceiveListMissing, args);
        if (error.step == RunError::Step::NamedList)
            return RunOutcome::GoOn; // the operator can name another list
        break;
    // No code shown here throws PathNotFound; fileError only maps it to its number.
    case RunError::Kind::PathNotFound: m_messages.IzpisNAPAK(Msg::ListMissing, args); break;
    case RunError::Kind::Other: m_messages.IzpisNAPAK(sending ? Msg::SendFailure : Msg::ReceiveFailure, args); break;
    }
    return RunOutcome::EndProgram;
}

// Runs the send steps in order: prepare, office program, identity check, then a list or one file.
RunOutcome Runs::sendRun(const RunRequest &request)
{
    if (prepareRun(Direction::Send) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    // When the office program before the send fails, the send stops without ending the program.
    if (options.flags[RunFlag::ProgramBeforeSend] && !runOfficeProgram(true, options.programSend, state.workDirSend))
        return RunOutcome::GoOn;
    // The mode 1 check needs an entered identity, so it comes after prepareRun; when it fails the
    // program ends.
    if (options.flags[RunFlag::IdEntry] && options.flags[RunFlag::IdCheck] &&
        CheckTerminalId(1) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;

    if (state.listMode) {
        m_listFile = state.listPath;
        return processList(state.listPath, Direction::Send, state.workDirSend, true);
    }
    const QString &fileName = request.fileName;
    if (fileName.isEmpty()) {
        m_messages.IzpisNAPAK(Msg::SendNoFileName);
        return RunOutcome::GoOn;
    }
    const NameParts parts = splitAtFirst(fileName, QLatin1Char('.'));
    const QString ext = parts.extension.toUpper();
    // A ".VEN" name is a list under the program's own directory, not the working directory. It is
    // named in the request, so it is read without the list rules.
    if (ext == QLatin1String("VEN")) {
        m_listFile = underDirectory(options.programDir, fileName);
        return processList(m_listFile, Direction::Send, state.workDirSend, false);
    }
    // Program files go without options. Any other file needs options from the request or field
    // options already in state.extraOptions, or the run stops with a message.
    if (!isProgramExtension(ext) && request.options.isEmpty() && state.extraOptions.isEmpty()) {
        m_messages.IzpisNAPAK(Msg::SendNoOptions);
        return RunOutcome::GoOn;
    }
    return transferOne(Direction::Send, fileName, request.options, state.workDirSend);
}

// Receiving checks the identity before the transfer and runs the office program after it.
RunOutcome Runs::receiveRun(const RunRequest &request)
{
    if (prepareRun(Direction::Receive) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    if (options.flags[RunFlag::IdEntry] && options.flags[RunFlag::IdCheck] &&
        CheckTerminalId(1) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;

    if (state.listMode) {
        m_listFile = state.listPath;
        // Cleared before the list so that the copy step may copy only files this list brought,
        // never files from an earlier receive.
        m_receivedThisRun.clear();
        if (processList(state.listPath, Direction::Receive, state.workDirReceive, true) == RunOutcome::EndProgram)
            return RunOutcome::EndProgram;
        copyReceivedFiles();
    } else {
        const QString &fileName = request.fileName;
        if (fileName.isEmpty()) {
            m_messages.IzpisNAPAK(Msg::ReceiveNoFileName);
            return RunOutcome::GoOn;
        }
        const NameParts parts = splitAtFirst(fileName, QLatin1Char('.'));
        const QString ext = parts.extension.toUpper();
        // A ".NOT" named list is received without the list rules. The copy step runs only after a
        // list-mode receive.
        if (ext == QLatin1String("NOT")) {
            m_listFile = underDirectory(options.programDir, fileName);
            if (processList(m_listFile, Direction::Receive, state.workDirReceive, false) == RunOutcome::EndProgram)
                return RunOutcome::EndProgram;
        } else {
            if (ext == QLatin1String("DAT"))
                readFieldDefinitions(parts.name.toUpper());
            // A name ending in "(file)" takes its name from the terminal, so it needs no options
            // either.
            if (!isProgramExtension(ext) && !fileName.endsWith(QLatin1String("(file)")) && request.options.isEmpty() &&
                state.extraOptions.isEmpty()) {
                m_messages.IzpisNAPAK(Msg::ReceiveNoOptions);
                return RunOutcome::GoOn;
            }
            if (transferOne(Direction::Receive, fileName, request.options, state.workDirReceive) ==
                RunOutcome::EndProgram)
                return RunOutcome::EndProgram;
        }
    }

    // Runs after every receive that did not end the program, including one whose transfer returned
    // an error code. Its result is not checked.
    if (options.flags[RunFlag::ProgramAfterReceive])
        runOfficeProgram(false, options.programReceive, state.workDirReceive);
    return RunOutcome::GoOn;
}

// Looks for NAME.FLD in the receiving directory. When it is missing, the receive goes on without
// field options.
void Runs::readFieldDefinitions(const QString &namePart)
{
    // The definition file the engine wrote beside an earlier receive of the
    // same file tells its field lengths; the last "fields" line counts.
    const QString path = state.workDirReceive + namePart + QStringLiteral(".FLD");
    std::vector<TextLine> lines;
    if (!readLines(path, lines, RunError::Step::Transfer))
        return;
    const auto unusable = [&](const QString &why) {
        return fileError(RunError::Kind::Other, RunError::Step::Transfer, findIgnoringCase(path), why);
    };
    QString fieldsLine;
    for (const TextLine &line : lines) {
        if (line.tooLong)
            throw unusable(QStringLiteral("a line is longer than %1 bytes").arg(kLineCap));
        if (line.text.startsWith(QLatin1String("fields")))
            fieldsLine = line.text;
    }
    // mid(7) drops "fields" and the separator after it. The last such line "fields 10 5 3" gives
    // [10, 5, 3], which becomes " +F10,5,3".
    const QStringList lengths = fieldsLine.mid(7).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (lengths.isEmpty())
        return;
    // The terminal may have written this file: only lengths go into the
    // option string, never a quote or another option.
    const QString joined = lengths.join(QLatin1Char(','));
    if (!isFieldList(joined))
        throw unusable(QStringLiteral("the field lengths are not digits and commas"));
    // The leading space separates it from the options it is appended to in transferOne.
    state.extraOptions = QStringLiteral(" +F") + joined;
    m_messages.IzpisNAPAK(Msg::ReceiveOptions, {.extraOptions = state.extraOptions});
    m_host.appendTextLog(QStringLiteral("Parametri=") + state.extraOptions + QStringLiteral("\n\n"));
}

// Transfers one named file and returns GoOn unless the engine could not be run at all.
RunOutcome Runs::transferOne(
    Direction direction, const QString &fileName, const QString &fieldOptions, const QString &workDir)
{
    QString path = underDirectory(workDir, fileName);
    // Only a send looks the name up ignoring case. A receive keeps the name as given, since the
    // file may not exist yet.
    if (direction == Direction::Send)
        path = findIgnoringCase(path);
    // The request's options come first, then the field options: "" plus " +F10,5,3" gives "
    // +F10,5,3".
    const std::optional<int> result =
        m_engine.run(transferOptions(options.portOptions, fieldOptions + state.extraOptions, path), direction);
    // No result means the engine did not run, and that ends the program. Error codes the engine
    // returns are only shown.
    if (!result)
        return RunOutcome::EndProgram;
    const int code = *result;
    if (code == zumo::Er_NOERROR) {
        pauseWithEvents(m_host, kAfterTransfer);
        ArhivaIN(state.reportedName, directionWord(direction), state.idRead);
    }
    m_engine.showResult(code, m_engine.resultFileText(fileName), workDir);
    return RunOutcome::GoOn;
}

// Runs one transfer per usable line. listRules marks a list-mode run, which applies the port
// override, the "ZAL.DAT" sequence and the pauses. A named list gets none of these.
RunOutcome Runs::processList(const QString &listFile, Direction direction, const QString &workDir, bool listRules)
{
    const bool sending = direction == Direction::Send;
    // A named list reports its own step, so failRun lets the operator name another list when it is
    // missing.
    const RunError::Step step = listRules ? RunError::Step::Transfer : RunError::Step::NamedList;
    // Read a line at a time: a list may be any size.
    LineReader reader;
    QString error;
    const QString found = findIgnoringCase(listFile);
    // Missing and unreadable lists throw different kinds. Only the missing one can end in GoOn,
    // through the NamedList step.
    switch (reader.open(found, error)) {
    case LineReader::Opened::Missing:
        throw fileError(RunError::Kind::FileNotFound, step, listFile, QStringLiteral("File not found"));
    case LineReader::Opened::Unusable: throw fileError(RunError::Kind::Other, step, found, error);
    case LineReader::Opened::Yes: break;
    }

    ZalSequence zal;
    QByteArray bytes;
    for (;;) {
        const LineReader::Next next = reader.next(bytes, error);
        if (next == LineReader::Next::End)
            break;
        if (next == LineReader::Next::Failed)
            throw fileError(RunError::Kind::Other, step, found, error);
        const bool tooLong = next == LineReader::Next::TooLong;
        const QString line = QString::fromLocal8Bit(bytes);
        // A line over the cap gets an empty entry, so it is not skipped as unusable but refused
        // below as a wrong parameter.
        const std::optional<ListEntry> entry = tooLong ? ListEntry{} : listEntry(line);
        if (!entry)
            continue;
        if (tooLong || holdsControlCharacter(line)) {
            // A NUL would cut the option string short (a receive line could
            // become a send); the line is refused, shown as a wrong parameter.
            m_engine.showResult(zumo::Er_PARAM, shownBadLine(line, tooLong), workDir);
            continue;
        }
        QString path = underDirectory(workDir, entry->file);
        if (sending)
            path = findIgnoringCase(path);

        // Applied before every transfer of a list-mode run, so each entry uses the command line's
        // port.
        if (listRules)
            m_engine.applyPortOverride();
        const std::optional<int> result =
            m_engine.run(transferOptions(options.portOptions, entry->options, path), direction);
        if (!result)
            return RunOutcome::EndProgram;
        const int code = *result;
        if (code == zumo::Er_NOERROR) {
            pauseWithEvents(m_host, kAfterTransfer);
            ArhivaIN(state.reportedName, directionWord(direction), state.idRead);
            if (!sending)
                noteReceived(path, code);
        }
        // In a list-mode send, ZalSequence decides from the file and the result whether to
        // truncate the sent file and whether to reset "ZALOK.DAT" to "0".
        if (listRules && sending) {
            const ZalSequence::Step after = zal.after(entry->file, code);
            // The sent file is emptied in place: open with truncate and close when the QFile goes
            // out of scope.
            if (after.emptySentFile) {
                QFile sent(path);
                if (!sent.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw fileError(RunError::Kind::Other, step, path, sent.errorString());
            }
            // The status file lies in the working directory, beside the sent files.
            if (after.resetStatus)
                writeLine(workDir + QStringLiteral("ZALOK.DAT"), QStringLiteral("0"), step);
        }
        m_engine.showResult(code, m_engine.resultFileText(path), workDir);
        // A list-mode receive pauses after each entry and once more after the whole list.
        if (listRules && !sending)
            pauseWithEvents(m_host, kAfterTransfer);
    }
    if (listRules && !sending)
        pauseWithEvents(m_host, kAfterReceiveList);
    return RunOutcome::GoOn;
}

// Records a file the receive wrote. The path is kept for the office program's wait-file check, and
// it counts as copyable only when it lies directly in the receiving directory.
void Runs::noteReceived(const QString &path, int code)
{
    if (code != zumo::Er_NOERROR)
        return;
    // The file on disk: the list's name, or the terminal's for "(file)".
    const QString name = path.endsWith(QLatin1String("(file)"), Qt::CaseInsensitive)
        ? QFileInfo(state.reportedName.trimmed()).fileName()
        : QFileInfo(path).fileName();
    if (name.isEmpty())
        return;
    // For "(file)" the name comes from the terminal's report, and the entry's directory is kept:
    // "SUB/(file)" reported as "A.TXT" gives ".../SUB/A.TXT".
    const QString written = QFileInfo(QFileInfo(path).absolutePath() + u'/' + name).absoluteFilePath();
    state.writtenByReceives << written;
    // With workDirReceive "C:/D/IN/", "A.TXT" qualifies and "SUB/A.TXT" does not. The key is upper
    // case, so ID.HAS may name it in any case.
    if (QFileInfo(path).absolutePath() == QFileInfo(state.workDirReceive + name).absolutePath())
        m_receivedThisRun.insert(name.toUpper(), name);
}

// Resolves the copy step's target directory against the copy roots.
QString Runs::copyTarget(const QString &target)
{
    // A drive path is used as it stands, any other goes under the receiving
    // directory; either way it must lie in a copy root and be reached
    // without a link. The directory, ending in "/"; empty when refused, the
    // reason logged.
    QString path = hasDrive(target) ? target : state.workDirReceive + target;
    // A relative result is made absolute against the current directory before it is placed under a
    // root.
    if (!QDir::isAbsolutePath(path))
        path = QDir::currentPath() + u'/' + path;
    // A receiving directory typed with a drive is relative to the current one.
    const QStringList roots = copyRoots(QDir::current().absoluteFilePath(state.workDirReceive), options.copyRoots,
        qEnvironmentVariable("DALVEX_COPY_ROOTS"));
    RootedPath placed;
    QString why;
    // Roots come from three sources: the receiving directory, the "CopyRoots" setting and the
    // DALVEX_COPY_ROOTS environment variable. The first reason found refuses the target.
    switch (placeUnderRoot(roots, path, placed)) {
    case Placement::Inside: break;
    case Placement::Outside:
        why = QStringLiteral("outside every copy root (%1)").arg(roots.join(QLatin1Char(';')));
        break;
    case Placement::ClimbsUp: why = QStringLiteral("climbs with \"..\""); break;
    case Placement::BadCharacter: why = QStringLiteral("holds a control character"); break;
    }
    if (why.isEmpty()) {
        switch (makeBelowRoot(placed.root, placed.below, why)) {
        case BelowRoot::Ready:
            return asDirectory(placed.root + (placed.below.isEmpty() ? QString() : u'/' + placed.below.join(u'/')));
        case BelowRoot::CrossesLink: why = QStringLiteral("crosses a symbolic link (%1)").arg(why); break;
        // The path is returned even though it is not a usable directory. copyReceivedFiles then
        // finds it is not a directory and shows each file as not copied.
        case BelowRoot::NotADirectory:
        case BelowRoot::Failed:
            // As a directory that cannot be made: message 19, then 8 and "not copied".
            m_messages.IzpisNAPAK(Msg::PathFailure,
                {.errorNumber = static_cast<int>(FailureNumber::PathFileAccess),
                    .errorDescription = QStringLiteral("Path/File access error: ") + why});
            return asDirectory(path);
        }
    }
    // A refused target marks the run as failed, so "OK.DAT" gets "NE", and the log shows the
    // target with control characters as "?".
    m_messages.errorFlag = true;
    m_messages.logEntry(QStringLiteral("ID.HAS"),
        QStringLiteral("Copy target refused: ") + shownBadLine(target, false) + QStringLiteral(": ") + why);
    return {};
}

// Reads "ID.HAS" and copies the listed files this run received into its target, then writes
// "OK.DAT". When "ID.HAS" is missing or copyList finds no list, it returns early and "OK.DAT" is
// not written.
void Runs::copyReceivedFiles()
{
    // "ID.HAS", written by the terminal: the received files, one a line, and
    // last the directory they belong in.
    constexpr auto step = RunError::Step::CopyStep;
    std::vector<TextLine> lines;
    // Only the first kListLineLimit lines reach copyList, so the target must be within them.
    if (!readLines(state.workDirReceive + QStringLiteral("ID.HAS"), lines, step, kListLineLimit))
        return;
    QStringList texts;
    bool targetTooLong = false;
    for (const TextLine &line : lines) {
        texts << (line.tooLong ? shownBadLine(QString(), true) : line.text);
        // Ends true only when the last non-blank line, the target, was over the cap: lines
        // "A.TXT", a too-long line, "" give true.
        if (!line.text.trimmed().isEmpty() || line.tooLong)
            targetTooLong = line.tooLong;
    }
    // A list copyList cannot use ends the copy step early, and "OK.DAT" is not written.
    const std::optional<CopyList> list = copyList(texts);
    if (!list)
        return;
    QString targetDir;
    if (targetTooLong) {
        m_messages.errorFlag = true;
        m_messages.logEntry(QStringLiteral("ID.HAS"), QStringLiteral("Copy target refused: ") + list->target);
    } else {
        targetDir = copyTarget(list->target);
    }
    const QString shownTarget = targetDir.isEmpty() ? list->target : targetDir;

    for (const QString &name : list->files) {
        // Only a file this list brought may be copied, and never one of the
        // program's own files, whatever the terminal called it.
        const auto received = m_receivedThisRun.constFind(name.toUpper());
        // A name needs three things: it is a plain file name, it is not one of the program's own
        // files, and this list brought it. The source takes the name as it was received, whatever
        // case "ID.HAS" used.
        const bool copyable = isPlainFileName(name) && !isOwnFile(name) && received != m_receivedThisRun.cend();
        const QString source = copyable ? state.workDirReceive + *received : QString();
        if (!copyable || !QFileInfo(source).isFile()) {
            // Only plain names are logged; others are just shown as a missing source.
            if (!copyable && isPlainFileName(name))
                m_messages.logEntry(
                    QStringLiteral("ID.HAS"), QStringLiteral("Not copied, not received in this run: ") + name);
            m_host.beep();
            m_engine.showResult(kResultCopySourceMissing, name, shownTarget);
            continue;
        }
        // An empty target means it was refused. A target that is not a directory is also reported
        // with the list message.
        if (targetDir.isEmpty() || !QFileInfo(targetDir).isDir()) {
            if (!targetDir.isEmpty())
                m_messages.IzpisNAPAK(Msg::ListMissing, {.listFile = m_listFile});
            m_host.beep();
            m_engine.showResult(kResultNotCopied, name, shownTarget);
            continue;
        }
        QString why;
        switch (copyIntoDirectory(source, targetDir, QFileInfo(source).fileName(), why)) {
        case CopyOutcome::Copied: break;
        case CopyOutcome::SourceUnusable:
            m_host.beep();
            m_engine.showResult(kResultCopySourceMissing, name, targetDir);
            continue;
        case CopyOutcome::TargetRefused:
            m_host.beep();
            m_engine.showResult(kResultNotCopied, name, targetDir);
            continue;
        case CopyOutcome::Failed:
            // A copy that fails outright aborts the run as a receive failure, so the program ends
            // and "OK.DAT" is not written.
            throw fileError(RunError::Kind::Other, step, targetDir + QFileInfo(source).fileName(), why);
        }
        // Copies are written files too, and an office program's wait file may not be one of them.
        state.writtenByReceives << QFileInfo(targetDir + QFileInfo(source).fileName()).absoluteFilePath();
        // A copy that worked must not turn "OK.DAT" into "NE".
        m_engine.showResult(kResultCopied, name, targetDir, false);
    }
    // "NE" when errorFlag is set, either by an earlier message or by a refusal here; otherwise
    // "OK". It is written in the program's own directory.
    writeLine(options.programDir + QStringLiteral("OK.DAT"),
        m_messages.errorFlag ? QStringLiteral("NE") : QStringLiteral("OK"), step);
}

} // namespace dalvex
