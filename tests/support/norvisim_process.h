// NorvisimProcess: the terminal simulator as a child process. Starts norvisim
// on a new pty link in a work directory, waits for its "ready" line, and
// never leaves it behind. Includes the general helpers most of its users
// need with it (TempDir, ScopedEnv, readFile/writeFile).
#pragma once

#include "child_process.h"
#include "file_bytes.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zumo::test {

// Test binaries get NORVISIM_PATH from the build; the library itself never
// relies on the default.
#ifdef NORVISIM_PATH
#define ZUMO_NORVISIM_DEFAULT = NORVISIM_PATH
#else
#define ZUMO_NORVISIM_DEFAULT
#endif

class NorvisimProcess {
public:
    // Runs the program with --link workDir/"com1" --trace workDir/"trace.txt"
    // plus args; throws std::runtime_error if it is not ready within 10 s.
    NorvisimProcess(
        std::vector<std::string> args, std::filesystem::path workDir, std::string program ZUMO_NORVISIM_DEFAULT);
    ~NorvisimProcess(); // SIGTERM, then SIGKILL after 2 s; reaps it
    NorvisimProcess(const NorvisimProcess &) = delete;
    NorvisimProcess &operator=(const NorvisimProcess &) = delete;

    const std::filesystem::path &linkPath() const { return m_linkPath; }
    const std::filesystem::path &tracePath() const { return m_tracePath; }

    // Exit code, or -1 after killing it when it did not end in time
    // (also -1 when a signal ended it).
    int waitExit(std::chrono::milliseconds timeout);
    std::string output(); // its stdout so far
    // Waits until stdout holds `text` or the time is up; true if it does.
    bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout);

    // Kills it at once (SIGKILL) and reaps it: its end of the line closes,
    // which hangs up the PC's end as a pulled cable would.
    void hangUp();

    std::vector<std::string> trace() const;
    int count(std::string_view tracePrefix) const;
    // Waits until a trace line starts with `tracePrefix` or the time is up;
    // true if one does. Woken by changes to the trace, never by a timer tick.
    bool waitForTrace(std::string_view tracePrefix, std::chrono::milliseconds timeout) const;

private:
    std::filesystem::path m_linkPath;
    std::filesystem::path m_tracePath;
    std::unique_ptr<ChildProcess> m_child;
};

} // namespace zumo::test
