// Unattended runs without a display (cron, systemd): the program picks Qt's
// offscreen platform itself before the application object is made, so a
// batch or command-line run never aborts for want of a display. A platform
// chosen explicitly (QT_QPA_PLATFORM) is left alone, and an interactive
// start without a display still fails as it should.
#pragma once

namespace dalvex {

struct StartConditions {
    bool batch = false;          // DALVEX_BATCH=1
    bool commandLineRun = false; // command-line items were given
    bool display = false;        // DISPLAY or WAYLAND_DISPLAY is set and not empty
    bool platformChosen = false; // QT_QPA_PLATFORM is set and not empty
};

bool drawsOffscreen(const StartConditions &conditions);

// Reads the environment and, when drawsOffscreen says so, sets
// QT_QPA_PLATFORM=offscreen. Call before the QApplication is made.
void chooseOffscreenWhenHeadless(bool commandLineRun);

} // namespace dalvex
