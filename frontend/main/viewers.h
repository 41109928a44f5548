// The three secondary windows of the help menu: the log viewer (frmLOG), the
// instructions (frmNAVODILA, "navodila.txt" or "upute.txt" by language) and
// the about window (frmAbout). Each opens without blocking the main window;
// opening one that is open brings it forward. A missing file shows an empty
// viewer.
#pragma once

#include <QString>
#include <QWidget>

namespace dalvex {

void openLogViewer(QWidget *mainWindow, const QString &programDir, int language);
void openInstructions(QWidget *mainWindow, const QString &programDir, int language);
void openAbout(QWidget *mainWindow);

} // namespace dalvex
