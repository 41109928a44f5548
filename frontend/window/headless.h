// Starts without a display (cron, systemd, an ssh session): decided before
// the application object is made, so Qt never aborts for want of a display
// and nothing waits for a click nobody can give.
//
// A platform the user chose that draws without a display (QT_QPA_PLATFORM
// offscreen, minimal, vnc, ...) is left alone: the start is as usual. Else,
// without DISPLAY and WAYLAND_DISPLAY, a run with command-line items draws
// off screen and is a batch run (as with DALVEX_BATCH=1: no message box, no
// modal wait); a start without items has nothing to do and ends at once
// with one line on stderr.
#pragma once

#include <QString>

#include <string>

namespace dalvex {

struct StartConditions {
    bool commandLineRun = false; // command-line items were given
    bool display = false;        // DISPLAY or WAYLAND_DISPLAY is set and not empty
    std::string platform;        // QT_QPA_PLATFORM as the user set it, "" when not
};

enum class StartMode {
    AsUsual,      // a display, or a platform of the user's choice
    Unattended,   // offscreen and batch: the command line runs, nothing waits
    NeedsDisplay, // nothing to run and nowhere to show the window
};

StartMode startModeFor(const StartConditions &conditions);

// The line printed when the start needs a display it does not have.
extern const char kNeedsDisplayLine[];
// The exit status of that start.
inline constexpr int kNeedsDisplayStatus = 2;

// Reads the environment and applies startModeFor: for an unattended run it
// sets QT_QPA_PLATFORM=offscreen and DALVEX_BATCH=1, and keeps Qt's notes
// that say nothing about the run (isQtNoise) off stderr. Call before the
// QApplication is made.
StartMode chooseStartMode(bool commandLineRun);

// Qt's warnings every run without a desktop session would print: no
// XDG_RUNTIME_DIR (Qt falls back to a private folder of its own), and the
// offscreen platform's missing size hints.
bool isQtNoise(const QString &message);

} // namespace dalvex
