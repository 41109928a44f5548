/*
 * Shows what a run reports in the main window: text appended to the on-screen log, modal message
 * boxes, and a red caption with a progress bar while a program is waited for. messageBox shows
 * nothing in batch mode, and plainBox sends its title and text to the log instead. programWait
 * saves the log heading's caption and palette when a wait starts and puts them back when a
 * negative percent ends it. m_programWaitShown makes that save and restore happen once per wait.
 */
#include "run_display.h"

#include "main_controls.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTextCursor>

namespace dalvex {

// A message box is as wide as its text; a longer title ("UPORABNISKA NAPAKA
// 17") would be cut in the title bar. A spacer row widens the box to fit it.
void keepTitleWhole(QMessageBox &box, const QString &title)
{
    constexpr int kTitleBarExtra = 120; // the title bar's icon and buttons
    // A box whose layout is not a grid keeps the size Qt gives it.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr)
        return;
    // Example: a title 300 pixels wide in the box's font gives a spacer 420 pixels wide.
    const int width = box.fontMetrics().horizontalAdvance(title) + kTitleBarExtra;
    // The spacer sits in a new bottom row spanning every column, with zero fixed height, so it
    // widens the box without making it taller.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
        grid->columnCount());
}

void RunDisplay::appendLog(const QString &text)
{
    QPlainTextEdit *log = m_controls.TextLog;
    // The text goes at the end even when the operator has clicked or selected elsewhere in the
    // log. Setting the cursor back lets ensureCursorVisible scroll to the new text.
    QTextCursor cursor = log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    log->setTextCursor(cursor);
    log->ensureCursorVisible();
}

void RunDisplay::messageBox(const QString &title, const QString &text, MessageIcon icon)
{
    // Only the exact value "1" skips the box.
    if (qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1"))
        return;
    QMessageBox::Icon boxIcon = QMessageBox::Critical;
    if (icon == MessageIcon::Exclamation)
        boxIcon = QMessageBox::Warning;
    else if (icon == MessageIcon::Information)
        boxIcon = QMessageBox::Information;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, &m_window);
    keepTitleWhole(box, title);
    box.exec();
}

void RunDisplay::plainBox(const QString &title, const QString &text, bool batchMode)
{
    if (batchMode) {
        appendLog(title + QLatin1Char('\n') + text + QLatin1Char('\n'));
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, &m_window);
    keepTitleWhole(box, title);
    box.exec();
}

void RunDisplay::programWait(const QString &caption, int percent)
{
    QLabel *heading = m_controls.LabelLog;
    QProgressBar *bar = m_controls.ProgressBar1;
    // A negative percent when no wait is shown changes nothing.
    if (percent < 0) {
        if (m_programWaitShown) {
            heading->setPalette(m_savedLogPalette);
            heading->setText(m_savedLogCaption);
            bar->setVisible(false);
            m_programWaitShown = false;
        }
        return;
    }
    if (!m_programWaitShown) {
        m_savedLogCaption = heading->text();
        m_savedLogPalette = heading->palette();
        QPalette red = m_savedLogPalette;
        red.setColor(QPalette::Window, QColor(255, 0, 0));
        heading->setPalette(red);
        heading->setText(caption);
        bar->setVisible(true);
        m_programWaitShown = true;
    }
    bar->setValue(percent);
}

} // namespace dalvex
