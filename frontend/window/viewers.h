// The three secondary windows of the help menu: the log viewer (frmLOG), the
// instructions (frmNAVODILA, "navodila.txt" or "upute.txt" by language) and
// the about window (frmAbout). Each opens without blocking the main window;
// opening one that is open brings it forward. A missing file shows an empty
// viewer.
//
// The windows have no parent, so that a search of the main window by object
// name never meets their controls; each closes when the main window goes.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace dalvex {

void openLogViewer(QWidget *mainWindow, const QString &programDir, int language);
void openInstructions(QWidget *mainWindow, const QString &programDir, int language);
void openAbout(QWidget *mainWindow);

// The open viewer with that object name ("frmLOG", "frmNAVODILA",
// "frmAbout"), or null.
QWidget *openViewer(const QString &objectName);
// Closes every open viewer (the program is ending).
void closeViewers();

// A text file as a viewer shows it: every line (CR LF or LF) followed by a
// line break, the last one too. Empty when the file cannot be read. UTF-8
// when the file is valid UTF-8, else Latin-1.
QString readViewerText(const QString &path);

// Fills a viewer's text area with the file, in a fixed-width font.
void showViewerText(QPlainTextEdit &area, const QString &path);

// The instruction file of a language in the program directory.
QString instructionsPath(const QString &programDir, int language);

} // namespace dalvex
