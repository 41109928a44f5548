// How the main window shows what a run reports: lines in the on-screen log,
// message boxes (none in batch mode: the log and LOG.txt carry the text),
// and the red caption with a moving bar while an office program is waited
// for.
#pragma once

#include "messages.h"

#include <QPalette>
#include <QString>

class QMessageBox;
class QWidget;

namespace dalvex {

struct MainControls;

// Widens `box` so that `title` fits its title bar uncut.
void keepTitleWhole(QMessageBox &box, const QString &title);

class RunDisplay {
public:
    RunDisplay(QWidget &window, MainControls &controls)
        : m_window(window)
        , m_controls(controls)
    { }

    void appendLog(const QString &text);
    void messageBox(const QString &title, const QString &text, MessageIcon icon);
    // A box without an icon; in batch mode its title and text go to the log.
    void plainBox(const QString &title, const QString &text, bool batchMode);
    // `percent` < 0 puts the log heading back.
    void programWait(const QString &caption, int percent);

private:
    QWidget &m_window;
    MainControls &m_controls;
    bool m_programWaitShown = false;
    QString m_savedLogCaption;
    QPalette m_savedLogPalette;
};

} // namespace dalvex
