// The three secondary windows of the help menu: the log viewer (frmLOG), the
// instructions (frmNAVODILA, "navodila.txt" or "upute.txt" by language) and
// the about window (frmAbout). Each opens without blocking the main window;
// opening one that is open brings it forward. A missing log shows an empty
// viewer; missing instructions show where they were looked for.
//
// The windows have no parent, so that a search of the main window by object
// name never meets their controls; each closes when the main window goes.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

namespace dalvex {

void openLogViewer(QWidget *mainWindow, const QString &programDir, int language);
void openInstructions(QWidget *mainWindow, const QString &programDir, int language);
// The same, looking only in `searchDirs` (see instructions_search.h).
void openInstructions(QWidget *mainWindow, const QStringList &searchDirs, int language);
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

// The instruction file of a language: the first found where the program
// looks (see instructions_search.h), else the one of the program directory.
QString instructionsPath(const QString &programDir, int language);
// Fills the instructions' text area with the first file found in
// `searchDirs`, or with a line saying where it was looked for.
void showInstructionsText(QPlainTextEdit &area, const QStringList &searchDirs, int language);

} // namespace dalvex
