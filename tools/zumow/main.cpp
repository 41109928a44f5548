// zumow: one engine transfer from a shell.
//
// Joins its arguments into one option string (an argument holding a blank or
// tab is put in double quotes), runs the transfer, prints the transferred
// file's name on success or the result code's name on failure, and exits
// with the result code.
#include "options.h"
#include "port/termios_link.h"
#include "result.h"
#include "settings.h"
#include "zumow32d.h"

#include "zumo/port_failure.h"
#include "zumo/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: zumow [OPTION]... FILE (+R|-R)\n"
    "Runs one transfer with a handheld terminal over a serial port.\n"
    "\n"
    "  +pN        serial port N, 0 to 99 (device from $ZUMO_COM<N>, else\n"
    "             /dev/ttyS<N-1>; port 0 never opens)\n"
    "  +bRATE     line speed (300 ... 256000), default 9600\n"
    "  +R / -R    receive from the terminal / send to it (default)\n"
    "  +Fa,b,...  field lengths of a data file (else read from its .FLD file)\n"
    "  +C         fixed-length records     +A  append when receiving\n"
    "  +N         name check when receiving  +Lsec  time-out, 0 to 65535 (default 30)\n"
    "  +#ID       terminal ID, 0 to 65535  +!ms  write delay, 0 to 65535\n"
    "  +T'c'      field separator when receiving\n"
    "  +V0/+V1/+V2  no progress / counter / bar on a terminal\n"
    "  +I\"lib\"    infrared adapter library\n"
    "  FILE       the PC file; when receiving, (file) takes the terminal's name\n"
    "\n"
    "Prints the file name on success, else the result code's name; the exit\n"
    "status is the result code (0 success). Ctrl-C, SIGTERM and SIGHUP abort\n"
    "the transfer.\n"
    "Set ZUMO_TRACE=1 for a trace of the run on standard error.\n";

std::string joinArguments(int argc, char **argv)
{
    std::string options;
    for (int i = 1; i < argc; ++i) {
        if (!options.empty())
            options += ' ';
        const char *arg = argv[i];
        if (std::strpbrk(arg, " \t") != nullptr) {
            options += '"';
            options += arg;
            options += '"';
        } else {
            options += arg;
        }
    }
    return options;
}

// Says why the port would not open; the engine only answers 75.
void explainPortFailure(const std::string &options)
{
    zumo::engine::TransferSettings settings;
    zumo::engine::parseOptionString(options, settings);
    const std::string device = zumo::port::devicePathForPort(settings.portNumber);
    int err = EBUSY;
    if (::access(device.c_str(), F_OK) != 0)
        err = ENOENT;
    else if (::access(device.c_str(), R_OK | W_OK) != 0)
        err = errno;
    const std::string text = zumo::describePortFailure(settings.portNumber, device, err);
    std::fprintf(stderr, "zumow: %s\n", text.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        char version[8];
        std::printf("zumow %s (engine %s)\n", ZUMO_VERSION, GetZumoDllVersion(version));
        return 0;
    }

    const std::string options = joinArguments(argc, argv);
    char result[100] = {};
    const int code = ExecZumo(nullptr, options.c_str(), result);
    if (code == 0) {
        std::printf("%s\n", result);
        return 0;
    }
    const char *name = zumo::engine::resultName(code);
    const char *text = zumo::engine::resultText(code);
    std::printf("%s\n", name != nullptr ? name : "unknown");
    std::fprintf(stderr, "zumow: %s (%d): %s\n", name != nullptr ? name : "unknown", code,
                 text != nullptr ? text : "unknown result");
    if (code == zumo::engine::Er_COMOPEN)
        explainPortFailure(options);
    return code;
}
