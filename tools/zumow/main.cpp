// zumow: one engine transfer from a shell.
//
// Joins its arguments into one option string (an argument holding a blank or
// tab is put in double quotes), runs the transfer, prints the transferred
// file's name on success or the result code's name on failure, and exits
// with the result code. With --json first, stdout carries instead one JSON
// object with the run's report (json_report.h).
#include "json_report.h"
#include "zumo/result_codes.h"
#include "zumow32d.h"

#if !defined(_WIN32)
#include "zumo/port_failure.h"
#endif
#include "zumo/version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Short usage, printed to stderr when no transfer arguments remain.
const char kUsageLine[] = "usage: zumow [--json] [OPTION]... FILE [+R|-R]\n";

// Full help for --help; the port and signal lines differ between Windows and other platforms.
const char kUsage[] = "usage: zumow [--json] [OPTION]... FILE [+R|-R]\n"
                      "Runs one transfer with a handheld terminal over a serial port.\n"
                      "\n"
#if defined(_WIN32)
                      "  +pN        serial port N, 0 to 99: COMN (port 0 never opens)\n"
#else
                      "  +pN        serial port N, 0 to 99 (device from $ZUMO_COM<N>, else\n"
                      "             /dev/ttyS<N-1>; port 0 never opens)\n"
#endif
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
                      "  --json     (first) print the run's report as one JSON object instead\n"
                      "\n"
                      "Prints the file name on success, else the result code's name; the exit\n"
#if defined(_WIN32)
                      "status is the result code (0 success).\n"
#else
                      "status is the result code (0 success). Ctrl-C, SIGTERM and SIGHUP abort\n"
                      "the transfer.\n"
#endif
                      "Set ZUMO_TRACE=1 for a trace of the run on standard error.\n";

// Arguments are joined with single blanks, and any holding a blank or tab is wrapped in quotes so
// the engine sees one option: {+p1, my file.txt} gives +p1 "my file.txt".
std::string joinArguments(const std::vector<const char *> &args)
{
    std::string options;
    for (const char *arg : args) {
        if (!options.empty())
            options += ' ';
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

// Writes each newline-separated part of text to stderr with a "zumow: " prefix; text without a
// newline prints as one line.
void printLines(const std::string &text)
{
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        std::fprintf(stderr, "zumow: %s\n", line.c_str());
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version act only as the sole argument; anywhere else they go to the engine as
    // options.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        char version[8];
        std::printf("zumow %s (engine %s)\n", ZUMO_VERSION, GetZumoDllVersion(version));
        return 0;
    }

    std::vector<const char *> args(argv + 1, argv + argc);
    // --json counts only in first place and is removed before joining, so the engine never sees
    // it.
    const bool json = !args.empty() && std::strcmp(args.front(), "--json") == 0;
    if (json)
        args.erase(args.begin());
    if (args.empty()) {
        std::fputs(kUsageLine, stderr);
        // With nothing left to run, exits with the option error code.
        return zumo::Er_OPTION;
    }

    const std::string options = joinArguments(args);
    // Zeroed so it reads as an empty string if the engine writes nothing; on success it holds the
    // name printed below.
    char result[100] = {};
    const int code = ExecZumo(nullptr, options.c_str(), result);
    // Zero-initialised so fields that are not filled serialise as zeros and empty strings, and
    // reason stays empty.
    ZumoRunReport report{};
    std::string portError;
#if defined(_WIN32)
    // The Windows engine exports only its three entries: the report holds
    // the result alone, and a port failure is told by its code.
    report.result = code;
#else
    GetZumoRunReport(&report, sizeof report);
    // The port explanation is built only for a failed open or a lost port, the two results where
    // jsonReport and the stderr lines below use it.
    if (code == zumo::Er_COMOPEN)
        portError =
            zumo::describePortFailure(static_cast<unsigned>(report.port_number), report.port_device, report.port_errno);
    else if (code == zumo::Er_PORTLOST)
        portError = zumo::describeLostPort(report.port_device);
#endif

    const char *name = zumo::resultName(code);
    if (json)
        std::printf("%s\n", zumow::jsonReport(report, portError).c_str());
    else
        std::printf("%s\n", code == 0 ? result : name != nullptr ? name : "unknown");
    // The cut-lines warning goes to stderr even on success and in JSON mode, so stdout keeps only
    // the one result line.
    if (report.lines_cut > 0)
        std::fprintf(stderr, "zumow: %u line(s) longer than the record length were sent cut to it\n", report.lines_cut);
    if (code == 0)
        return 0;
    // On failure, stderr gets the name, code and meaning, falling back to "unknown" when the code
    // has no entry.
    const char *text = zumo::resultText(code);
    std::fprintf(stderr, "zumow: %s (%d): %s\n", name != nullptr ? name : "unknown", code,
        text != nullptr ? text : "unknown result");
    // A port explanation takes precedence over the engine's reason, so at most one of them is
    // printed.
    if (!portError.empty())
        printLines(portError);
    else if (report.reason[0] != '\0')
        printLines(std::string(report.reason, strnlen(report.reason, sizeof report.reason)));
    return code;
}
