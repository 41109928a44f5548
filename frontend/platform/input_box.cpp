/*
 * Gets one line of operator text, from a modal Qt dialog or, when DALVEX_BATCH is 1, from standard
 * input read one byte at a time so that successive prompts take successive lines.
 */
#include "input_box.h"

#include <QInputDialog>
#include <QLineEdit>

#include <cerrno>
#include <unistd.h>

namespace dalvex {

QString readStandardInputLine()
{
    QByteArray line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of input and a negative count a real error; both end the line with what was
        // gathered, so a last line without a newline is still returned.
        if (n <= 0 || c == '\n')
            break;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

QString inputBox(QWidget *parent, const QString &prompt, const QString &title)
{
    if (qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1"))
        return readStandardInputLine();
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    // Cancel leaves ok false, so any text typed before it is dropped.
    return ok ? answer : QString();
}

} // namespace dalvex
