// Dalvex: the operator's program. The window's start-up does all the work;
// after an unattended run (command-line items) it ends the process.
#include "form_main.h"
#include "headless.h"
#include "program_icon.h"

#include <zumo/version.h>

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "usage: Dalvex                      the operator's window\n"
                      "       Dalvex LIST MASK [ID] [COMn] one unattended run, then end\n"
                      "\n"
                      "LIST is taken from the program directory; its last three characters choose\n"
                      "the run: VEN send list, NOT receive list, KRG cycle file, WKP wake-up.\n"
                      "MASK switches settings on for the run (2 identity entry, 4 identity check,\n"
                      "8 own sending directory, 16 program before sending, 32 own receiving\n"
                      "directory, 64 program after receiving; 0 keeps the window's settings).\n"
                      "ID is the terminal identity, COMn overrides the port.\n"
                      "\n"
                      "Environment: DALVEX_HOME (program directory), DALVEX_BATCH=1 (no message\n"
                      "boxes, prompts read from standard input, one line per transfer result on\n"
                      "standard error), ZUMO_COM<n> (device of port n), DALVEX_COPY_ROOTS (more\n"
                      "copy roots for ID.HAS, \":\" between paths), DALVEX_PROGRAM_WAIT (longest wait\n"
                      "for a cycle's program, seconds, default 1800). Without DISPLAY or\n"
                      "WAYLAND_DISPLAY a run with a LIST draws off screen and is a batch run, as\n"
                      "with DALVEX_BATCH=1; a start without a LIST then ends with status 2.\n"
                      "Exit status: 0 normal, 1 a message or a failed transfer, 2 another copy runs\n"
                      "(only one copy runs at a time unless the settings allow several) or no\n"
                      "display for the window.\n";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window or settings file is touched, so they need
    // no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Dalvex %s\n", ZUMO_VERSION);
        return 0;
    }
    if (dalvex::chooseStartMode(argc > 1) == dalvex::StartMode::NeedsDisplay) {
        std::fputs(dalvex::kNeedsDisplayLine, stderr);
        return dalvex::kNeedsDisplayStatus;
    }
    QApplication app(argc, argv);
    // Windows without a parent (the viewers, the engine's progress window)
    // take the application's icon.
    QApplication::setWindowIcon(dalvex::programIcon());
    dalvex::FormMain window;
    // Items are separated by blanks and never quoted: the arguments are joined
    // back into the one command-line text the program reads.
    window.commandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    window.Form_Load();
    return app.exec();
}
