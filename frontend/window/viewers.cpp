/*
 * Opens the help menu's three viewers, at most one of each, and reads the text files they show.
 * Each viewer is held by a QPointer, which turns null when the window is deleted, so the next open
 * builds a new window. openOnce brings a viewer that is still open forward instead of building
 * another. Each new viewer takes the main window's icon and is hidden and deleted when the main
 * window is destroyed. readViewerText reads a file line by line through LineReader and decodes it
 * as UTF-8, falling back to Latin-1. The show functions put the text into a fixed-width font.
 */
#include "viewers.h"

#include "frm_about.h"
#include "frm_log.h"
#include "frm_navodila.h"
#include "instructions_search.h"
#include "text_file.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>

namespace dalvex {
namespace {

QPointer<FrmLog> g_log;
QPointer<FrmNavodila> g_instructions;
QPointer<FrmAbout> g_about;

void bringForward(QWidget &window)
{
    // Only the minimized bit is cleared, so a maximized or full-screen state stays.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

// A viewer goes with the main window. Not through close(): that would show
// the main window being destroyed.
void tieTo(QWidget *viewer, QWidget *mainWindow)
{
    if (mainWindow)
        QObject::connect(mainWindow, &QObject::destroyed, viewer, [viewer] {
            viewer->hide();
            // The viewer is deleted later rather than at once, because this runs inside the main
            // window's destroyed signal.
            viewer->deleteLater();
        });
}

template <typename Window, typename... Args>
void openOnce(QPointer<Window> &slot, QWidget *mainWindow, Args &&...args)
{
    if (slot) {
        bringForward(*slot);
        return;
    }
    slot = new Window(mainWindow, std::forward<Args>(args)...);
    // Without a parent a viewer would not inherit the main window's icon.
    if (mainWindow)
        slot->setWindowIcon(mainWindow->windowIcon());
    tieTo(slot, mainWindow);
    slot->show();
    slot->place();
}

} // namespace

QString readViewerText(const QString &path)
{
    // A FIFO or device in the file's place would block the window; a line
    // over the cap is left out.
    LineReader reader;
    QString error;
    // Any failure to open gives empty text, so a missing log shows an empty viewer.
    if (reader.open(path, error) != LineReader::Opened::Yes)
        return {};
    QByteArray bytes;
    QByteArray lines;
    // A Failed result ends the loop and keeps the lines read so far. A result that is neither Line
    // nor End adds nothing.
    for (LineReader::Next next = reader.next(bytes, error); next != LineReader::Next::End;
         next = reader.next(bytes, error)) {
        if (next == LineReader::Next::Failed)
            break;
        if (next == LineReader::Next::Line)
            lines += bytes + '\n';
    }
    // One invalid byte anywhere turns the whole file into Latin-1, which decodes any bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(lines);
    if (utf8.hasError())
        text = QString::fromLatin1(lines);
    return text;
}

QString instructionsPath(const QString &programDir, int language)
{
    const QString found = findInstructionsFile(instructionSearchDirs(programDir), language);
    // When nothing is found, the program directory's path is returned whether or not that file
    // exists.
    return found.isEmpty() ? QDir(programDir).filePath(instructionsFileName(language)) : found;
}

void showInstructionsText(QPlainTextEdit &area, const QStringList &searchDirs, int language)
{
    const QString found = findInstructionsFile(searchDirs, language);
    // The font is set in both cases. When nothing was found, the text saying where the file was
    // looked for replaces what was shown.
    showViewerText(area, found);
    if (found.isEmpty())
        area.setPlainText(missingInstructionsText(searchDirs, language));
}

void showViewerText(QPlainTextEdit &area, const QString &path)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    area.setFont(font);
    area.setPlainText(readViewerText(path));
}

void openLogViewer(QWidget *mainWindow, const QString &programDir, int language)
{
    openOnce(g_log, mainWindow, programDir, language);
}

void openInstructions(QWidget *mainWindow, const QString &programDir, int language)
{
    openInstructions(mainWindow, instructionSearchDirs(programDir), language);
}

void openInstructions(QWidget *mainWindow, const QStringList &searchDirs, int language)
{
    openOnce(g_instructions, mainWindow, searchDirs, language);
}

void openAbout(QWidget *mainWindow) { openOnce(g_about, mainWindow); }

QWidget *openViewer(const QString &objectName)
{
    // Only the three viewers are searched, and a closed one, whose pointer is null, is skipped.
    for (QWidget *viewer : {static_cast<QWidget *>(g_log.data()), static_cast<QWidget *>(g_instructions.data()),
             static_cast<QWidget *>(g_about.data())}) {
        if (viewer && viewer->objectName() == objectName)
            return viewer;
    }
    return nullptr;
}

void closeViewers()
{
    for (QWidget *viewer : {static_cast<QWidget *>(g_log.data()), static_cast<QWidget *>(g_instructions.data()),
             static_cast<QWidget *>(g_about.data())}) {
        if (viewer)
            viewer->close();
    }
}

} // namespace dalvex
