// The terminal identity check: mode 1 sends the entered identity in "id.dat"
// and compares the terminal's answer "id1.dat"; mode 2 takes the identity
// from "id.dat". A check that cannot be completed ends the program.
#include "form_main.h"

#include "path_case.h"

#include <QFile>
#include <QFileInfo>

namespace dalvex {
namespace {

constexpr int kIdentityWidth = 30;
const QString kIdFile = QStringLiteral("id.dat");
const QString kAnswerFile = QStringLiteral("id1.dat");

constexpr int kIdFileNotReceived = 28;
constexpr int kIdentitiesDiffer = 29;
constexpr int kIdFileUnusable = 30;
constexpr int kIdCheckFailure = 31;

QString quoted(const QString &path) { return u'"' + path + u'"'; }

// An identity becomes a directory name: only what identity entry accepts.
bool usableIdentity(const QString &id)
{
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

enum class ReadOutcome { Read, Missing, Unreadable };

// The identity is the first line up to its first blank.
ReadOutcome readIdentity(const QString &path, QString &identity)
{
    const QString found = findIgnoringCase(path);
    QFile file(found);
    if (!QFileInfo(found).isFile())
        return ReadOutcome::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadOutcome::Unreadable;
    QString line = QString::fromLocal8Bit(file.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    identity = (line + u' ').section(u' ', 0, 0);
    return ReadOutcome::Read;
}

// Shows the message, with the identities and the failure it quotes, and
// closes the program.
[[noreturn]] void endCheck(FormMain &form, int message, int errorNumber = 0, const QString &description = {})
{
    MessageContext &context = form.messages().context;
    context.idEntered = form.idEntered;
    context.idRead = form.idRead;
    context.errorNumber = errorNumber;
    context.errorDescription = description;
    form.messages().IzpisNAPAK(message);
    form.Form_Unload();
}

void takeIdentity(FormMain &form, const QString &path)
{
    QString identity;
    switch (readIdentity(path, identity)) {
    case ReadOutcome::Read:
        form.idRead = identity;
        return;
    case ReadOutcome::Missing:
        endCheck(form, kIdFileNotReceived);
    case ReadOutcome::Unreadable:
        endCheck(form, kIdFileUnusable);
    }
}

} // namespace

void FormMain::CheckTerminalId(int mode)
{
    // Message 28 marks the send of the working directory as failed.
    m_messages.context.workDirSend = workDirSend;
    const auto fail = [this](int message, int errorNumber = 0, const QString &description = {}) {
        endCheck(*this, message, errorNumber, description);
    };

    if (mode == 2) {
        takeIdentity(*this, programDir + kIdFile);
        if (!usableIdentity(idRead))
            fail(kIdFileUnusable);
        idEntered = idRead;
        return;
    }
    if (mode != 1)
        return;

    // 1. The identity as one line of exactly 30 characters.
    {
        const QString idPath = programDir + kIdFile;
        QFile file(idPath);
        const QByteArray line = (idEntered + QString(kIdentityWidth, u' ')).left(kIdentityWidth).toLocal8Bit();
        if (!QFileInfo(programDir).isDir())
            fail(kIdFileUnusable);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line + "\r\n") != line.size() + 2
            || !file.flush())
            fail(kIdCheckFailure, static_cast<int>(file.error()), idPath + QStringLiteral(": ") + file.errorString());
    }

    // 2., 3. Send it.
    applyPortOverride();
    int code = runEngine(portOptions + QStringLiteral("+F30 ") + quoted(programDir + kIdFile), 1);
    m_messages.PrikazRETgreske(code, QStringLiteral("ID.DAT -> ") + reportedName, workDirSend);

    // 4., 5. Fetch the answer; an old answer in any case must not stand in
    //        for one that did not arrive.
    for (const QString &old : allIgnoringCase(programDir + kAnswerFile)) {
        if (!QFile::remove(old))
            fail(kIdFileUnusable);
    }
    // Under its own fixed name, never the one the terminal announces: an
    // announced name could otherwise replace any file of the program
    // directory, the program and its cycle files among them.
    code = runEngine(portOptions + quoted(programDir + kAnswerFile.toUpper()), 2);
    m_messages.PrikazRETgreske(code, kAnswerFile.toUpper() + QStringLiteral(" -> ") + reportedName, workDirSend);

    // 6., 7.
    takeIdentity(*this, programDir + kAnswerFile);
    if (idRead != idEntered)
        fail(kIdentitiesDiffer);
}

} // namespace dalvex
