// The terminal identity check: mode 1 sends the entered identity in "id.dat"
// and compares the terminal's answer "id1.dat"; mode 2 takes the identity
// from "id.dat". A check that cannot be completed says why and tells its
// caller to end the program.
#include "runs.h"

#include "list_rules.h"
#include "paths.h"
#include "text_file.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace dalvex {
namespace {

constexpr int kIdentityWidth = 30;
const QString kIdFile = QStringLiteral("id.dat");
const QString kAnswerFile = QStringLiteral("id1.dat");

enum class ReadOutcome { Read, Missing, Unreadable };

// The identity is the first line up to its first blank.
ReadOutcome readIdentity(const QString &path, QString &identity)
{
    LineReader reader;
    QString error;
    switch (reader.open(findIgnoringCase(path), error)) {
    case LineReader::Opened::Missing: return ReadOutcome::Missing;
    case LineReader::Opened::Unusable: return ReadOutcome::Unreadable;
    case LineReader::Opened::Yes: break;
    }
    QByteArray bytes;
    switch (reader.next(bytes, error)) {
    case LineReader::Next::Line:
    case LineReader::Next::End: break;
    case LineReader::Next::TooLong:
    case LineReader::Next::Failed: return ReadOutcome::Unreadable;
    }
    identity = (QString::fromLocal8Bit(bytes) + u' ').section(u' ', 0, 0);
    return ReadOutcome::Read;
}

} // namespace

RunOutcome Runs::endIdentityCheck(Msg message, int errorNumber, const QString &description)
{
    // A missing answer also marks the send of the working directory failed
    // (the Slovenian program always did so, the Croatian never).
    if (message == Msg::IdentityFileNotReceived && m_messages.language == 0) {
        QString error;
        const QString dir = state.workDirSend.isEmpty() ? options.programDir : state.workDirSend;
        if (!writeTextLine(dir + QStringLiteral("ZALOK.DAT"), QStringLiteral("0"), error))
            qWarning("Dalvex: cannot write %sZALOK.DAT: %s", qPrintable(dir), qPrintable(error));
    }
    m_messages.IzpisNAPAK(message,
        {.idEntered = state.idEntered,
            .idRead = state.idRead,
            .errorNumber = errorNumber,
            .errorDescription = description});
    return RunOutcome::EndProgram;
}

RunOutcome Runs::takeIdentity(const QString &path)
{
    QString identity;
    switch (readIdentity(path, identity)) {
    case ReadOutcome::Read: state.idRead = identity; return RunOutcome::GoOn;
    case ReadOutcome::Missing: return endIdentityCheck(Msg::IdentityFileNotReceived);
    case ReadOutcome::Unreadable: break;
    }
    return endIdentityCheck(Msg::IdentityFileUnusable);
}

void Runs::deleteIdentityFiles()
{
    // A file that is not there is fine; nothing else can go wrong here that
    // the operator could act on.
    QFile::remove(options.programDir + QStringLiteral("ID.HAS"));
    QFile::remove(options.programDir + QStringLiteral("id.dat"));
}

RunOutcome Runs::CheckTerminalId(int mode)
{
    const QString &programDir = options.programDir;
    if (mode == 2) {
        if (takeIdentity(programDir + kIdFile) == RunOutcome::EndProgram)
            return RunOutcome::EndProgram;
        if (!isIdentity(state.idRead))
            return endIdentityCheck(Msg::IdentityFileUnusable);
        state.idEntered = state.idRead;
        return RunOutcome::GoOn;
    }
    if (mode != 1)
        return RunOutcome::GoOn;

    // The identity as one line of exactly 30 characters.
    {
        const QString idPath = programDir + kIdFile;
        QFile file(idPath);
        const QByteArray line = (state.idEntered + QString(kIdentityWidth, u' ')).left(kIdentityWidth).toLocal8Bit();
        if (!QFileInfo(programDir).isDir())
            return endIdentityCheck(Msg::IdentityFileUnusable);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line + "\r\n") != line.size() + 2 ||
            !file.flush())
            return endIdentityCheck(Msg::IdentityCheckFailure, static_cast<int>(file.error()),
                idPath + QStringLiteral(": ") + file.errorString());
    }

    m_engine.applyPortOverride();
    std::optional<int> code = m_engine.run(
        transferOptions(options.portOptions, QStringLiteral("+F30"), programDir + kIdFile), Direction::Send);
    if (!code)
        return RunOutcome::EndProgram;
    m_engine.showResult(*code, QStringLiteral("ID.DAT -> ") + state.reportedName, state.workDirSend);

    // An old answer in any case must not stand in for one that did not arrive.
    for (const QString &old : allIgnoringCase(programDir + kAnswerFile)) {
        if (!QFile::remove(old))
            return endIdentityCheck(Msg::IdentityFileUnusable);
    }
    // Under its own fixed name with the engine's name check: an answer the
    // terminal announces under another name is not taken (and "id1.dat" is
    // missing, 28); an announced name can never replace another file of the
    // program directory.
    code = m_engine.run(transferOptions(options.portOptions, QStringLiteral("+N"), programDir + kAnswerFile.toUpper()),
        Direction::Receive);
    if (!code)
        return RunOutcome::EndProgram;
    m_engine.showResult(*code, kAnswerFile.toUpper() + QStringLiteral(" -> ") + state.reportedName, state.workDirSend);

    if (takeIdentity(programDir + kAnswerFile) == RunOutcome::EndProgram)
        return RunOutcome::EndProgram;
    if (state.idRead != state.idEntered)
        return endIdentityCheck(Msg::IdentitiesDiffer);
    return RunOutcome::GoOn;
}

} // namespace dalvex
