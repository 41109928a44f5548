// Test helpers around the terminal simulator.
//
//   NorvisimProcess  starts norvisim on a new pty link in a work directory,
//                    waits for its "ready" line, and never leaves it behind
//   TempDir          a fresh directory, removed with everything in it
//   ScopedEnv        sets an environment variable for one scope
//   readFile/writeFile  whole files as byte strings
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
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
    NorvisimProcess(std::vector<std::string> args, std::filesystem::path workDir,
                    std::string program ZUMO_NORVISIM_DEFAULT);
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
    void drain(int waitMs);
    void reap(int status);

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_out = -1;
    std::optional<int> m_exit;
    std::string m_output;
    std::filesystem::path m_linkPath;
    std::filesystem::path m_tracePath;
};

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace zumo::test
