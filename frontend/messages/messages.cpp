// Line breaks: the message text, the result details and every line of
// "LOG.txt" use CR LF, as the files shared with the office programs do. What
// goes to the screen (TextLog and the message box) uses "\n": the text
// widgets turn a CR LF into an extra blank line or a visible mark.
#include "messages.h"

#include "batch_report.h"
#include "log_file.h"
#include "message_catalogue.h"
#include "operator_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdio>

namespace dalvex {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr qint64 kLogLimit = 500000;

bool knownLanguage(int language) { return language == 0 || language == 1; }

QString screenText(QString text) { return text.replace(kCrLf, QStringLiteral("\n")); }

} // namespace

// A log that cannot be written never stops a transfer run; the operator is
// told once on stderr and in the log pane, and again after a write worked.
void Messages::appendToFile(const QString &path, const QString &entry)
{
    QString why;
    if (appendToLog(path, entry.toUtf8(), why)) {
        m_logWarned = false;
        return;
    }
    if (m_logWarned)
        return;
    m_logWarned = true;
    const QString warning = QStringLiteral("Dalvex: cannot write %1: %2").arg(path, why);
    qWarning("%s", qPrintable(warning));
    m_sink.appendTextLog(warning + u'\n');
}

Messages::Messages(MessageSink &sink)
    : batchMode(qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1"))
    , m_sink(sink)
{ }

QString Messages::logPath() const
{
    if (programDir.isEmpty() || programDir.endsWith(u'/'))
        return programDir + QStringLiteral("LOG.txt");
    return programDir + QStringLiteral("/LOG.txt");
}

void Messages::IzpisNAPAK(Msg number, const MessageArgs &args) { IzpisNAPAK(static_cast<int>(number), args); }

void Messages::IzpisNAPAK(Msg number, const MessageArgs &args, Show show)
{
    if (show == Show::Always)
        suppressBoxes = false;
    IzpisNAPAK(static_cast<int>(number), args);
}

void Messages::IzpisNAPAK(int number, const MessageArgs &args)
{
    const QString stamp = logTimestamp();
    const bool suppressedOnEntry = suppressBoxes;
    errorFlag = true;

    // An unassigned number, or an unknown language, leaves the title and
    // text of the previous message in place; they are logged and shown again.
    MessageIcon icon = MessageIcon::Critical;
    if (const CatalogueEntry *entry = findCatalogueEntry(number)) {
        icon = entry->icon;
        if (knownLanguage(language)) {
            if (const char *t = entry->title.at(language))
                title = QString::fromUtf8(t);
            MessageArgs values = args;
            if (values.programDir.isEmpty())
                values.programDir = programDir;
            text = catalogueText(*entry, language, values);
        }
        if (entry->loggedOnly)
            suppressBoxes = true;
    }

    const QString log = logPath();
    appendToFile(log, stamp + QStringLiteral(" - ") + title + kCrLf + text + kCrLf + kCrLf);
    if (batchMode) {
        const QByteArray line = (batchMessageLine(stamp, number, title, text) + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    }
    // The entry just written goes into the archive with the rest; a log that
    // could not be archived is kept rather than lost. Only the log itself is
    // archived and removed, never what stands in its place.
    if (plainLogFileSize(log) > kLogLimit && archiveLog && archiveLog(log) && isPlainLogFile(log))
        QFile::remove(log);

    m_sink.beep();
    if (!suppressBoxes) {
        if (batchMode)
            m_sink.appendTextLog(title + u'\n' + screenText(text) + u'\n');
        else
            m_sink.showMessageBox(title, screenText(text), icon);
    }
    // "Archiving off" is only logged and leaves the suppression as it found it.
    suppressBoxes = number == static_cast<int>(Msg::ArchivingOff) ? suppressedOnEntry : false;
}

void Messages::PrikazRETgreske(int code, const QString &filek, const QString &direk, bool marksError)
{
    const QString stamp = logTimestamp();
    if (code != 0 && marksError)
        errorFlag = true;

    const ResultEntry &entry = findResultEntry(code);
    bool secondBeep = false;
    if (knownLanguage(language)) {
        heading = QString::fromUtf8(entry.heading.at(language));
        details = resultDetails(entry, language, code, filek, direk);
        secondBeep = entry.secondBeep.at(language);
    }
    if (secondBeep)
        m_sink.beep();
    m_sink.beep();

    // What the engine reported of the run follows the result's own text.
    QString notesShown, notesLogged;
    const QStringList notes = resultNotes ? resultNotes(code) : QStringList();
    for (const QString &note : notes) {
        notesShown += note + u'\n';
        notesLogged += note + kCrLf;
    }
    m_sink.appendTextLog(QStringLiteral("________\n") + screenText(details) + u'\n' + heading + u'\n' + notesShown);
    appendToFile(logPath(),
        stamp + QStringLiteral(" - RET PRIKAZ") + kCrLf + details + kCrLf + heading + kCrLf + notesLogged + kCrLf);
    if (batchMode) {
        // The notes (why a port failed, the engine's reason) on the same line.
        QString resultLine = batchResultLine(stamp, code, filek, heading, details);
        if (!notes.isEmpty())
            resultLine += QStringLiteral(" - ") + notes.join(QStringLiteral("; "));
        const QByteArray line = (resultLine + u'\n').toLocal8Bit();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    }
}

QString logTimestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")); }

QString Messages::promptTitle()
{
    title = operatorText(Text::IdentityPromptTitle, language);
    return title;
}

void Messages::logEntry(const QString &entryHeading, const QString &body)
{
    appendToFile(logPath(), logTimestamp() + QStringLiteral(" - ") + entryHeading + kCrLf + body + kCrLf + kCrLf);
}

} // namespace dalvex
