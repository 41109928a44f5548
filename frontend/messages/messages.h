// The operator's messages: the numbered catalogue (IzpisNAPAK) and the
// result display of a transfer (PrikazRETgreske), in Slovenian (language 0)
// or Croatian (language 1), with the on-screen log and "LOG.txt".
//
// Messages talks to the window only through MessageSink, so it can be tested
// without one. What a text quotes comes with the call (MessageArgs); the
// title, text, heading and details of the last message stay readable, as the
// next message may show them again.
#pragma once

#include "message_ids.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dalvex {

enum class MessageIcon { Critical, Exclamation, Information };

// Values some catalogue texts quote, passed with the call.
struct MessageArgs {
    QString programSend{};      // program run before sending (PC -> Norvi)
    QString programReceive{};   // program run after receiving (Norvi -> PC)
    QString workDirSend{};      // working directory of the PC -> Norvi direction
    QString workDirReceive{};   // working directory of the Norvi -> PC direction
    QString programDir{};       // the program directory, ending in "/"
    QString listFile{};         // the list file named on the command line
    QString idEntered{};        // terminal identity entered on the PC
    QString idRead{};           // terminal identity read from the terminal
    QString cycleProgram{};     // program of the cycle line being run
    QString cycleDirectory{};   // directory of the cycle line being run
    QString extraOptions{};     // options the receive run composed (message 40)
    int errorNumber = 0;        // the run-time failure being reported ...
    QString errorDescription{}; // ... by the error report body
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void appendTextLog(const QString &text) = 0; // end of TextLog, caret to the end
    virtual void showMessageBox(const QString &title, const QString &text, MessageIcon icon) = 0;
    virtual void beep() = 0;
};

class Messages {
public:
    explicit Messages(MessageSink &sink);

    // Shows catalogue entry `number` and records it in the log.
    void IzpisNAPAK(Msg number, const MessageArgs &args = {});
    // The same, shown even while messages are only logged (a cycle run's
    // messages that end the cycle or the program).
    enum class Show { AsSet, Always };
    void IzpisNAPAK(Msg number, const MessageArgs &args, Show show);
    // The same by number, for a number that may not be assigned.
    void IzpisNAPAK(int number, const MessageArgs &args = {});
    // Shows the result of one transfer (an engine code, or one of the
    // program's own in program_results.h) in TextLog and the log. A code but
    // 0 sets the error flag unless `marksError` is off (kResultCopied, a copy
    // that worked, must not turn "OK.DAT" into "NE").
    void PrikazRETgreske(int code, const QString &filek, const QString &direk, bool marksError = true);

    int language = 0;           // 0 Slovenian, 1 Croatian
    bool suppressBoxes = false; // message-suppression flag
    bool errorFlag = false;
    QString title, text;      // message title and text (title shared with the identity prompt)
    QString heading, details; // result heading and details
    QString programDir;       // where "LOG.txt" is, ending in "/"

    // The title of the identity prompt in the current language; it becomes
    // the message title, which message 40 shows again.
    QString promptTitle();

    // Appends an entry of the program's own to "LOG.txt": the time stamp,
    // " - ", the heading, then the body and an empty line.
    void logEntry(const QString &entryHeading, const QString &body);

    // "LOG.txt" in the program directory.
    QString logPath() const;
    // Archives the log file when it grew past 500000 bytes; returns true
    // when it was archived and may be deleted. Unset: the log is kept.
    std::function<bool(const QString &logPath)> archiveLog;
    // Lines shown and logged below a result (what the engine reported of
    // the run that gave `code`); unset or empty: none.
    std::function<QStringList(int code)> resultNotes;
    // Set from DALVEX_BATCH=1: a message that would open a box goes to
    // TextLog instead, so scripts and tests never wait for a click.
    bool batchMode = false;

private:
    void appendToFile(const QString &path, const QString &entry);

    MessageSink &m_sink;
    bool m_logWarned = false; // the log's failure has been reported
};

// "yyyy.mm.dd hh:mm:ss" of now, as the log writes it.
QString logTimestamp();

} // namespace dalvex
