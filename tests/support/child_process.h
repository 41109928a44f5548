// ChildProcess: the one way tests start another program.
//
// Starts it (fork and exec, so it can get its own directory, environment and
// user), feeds its stdin, collects stdout and stderr, waits for its end with
// a deadline, and never leaves it behind: destroying a running child kills
// and reaps it. Waits block on the child's pipes and its pidfd, never on a
// timer tick.
//
//   runChild(setup, limit, input)  the whole life of a short run in one call
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zumo::test {

// The variables a child starts with: this process's, changed by set/unset.
class ChildEnvironment {
public:
    static ChildEnvironment inherited();
    static ChildEnvironment none() { return {}; }
    ChildEnvironment &set(const std::string &name, const std::string &value);
    ChildEnvironment &unset(const std::string &name);
    std::vector<std::string> entries() const; // "NAME=value"

private:
    std::map<std::string, std::string> m_variables;
};

enum class ChildStream {
    Capture, // read by the test: output() / errors()
    Discard, // to /dev/null
    Inherit, // the test's own stream (shown in the test log)
    Merge,   // stderr only: into the stdout capture, in order
};

struct ChildSetup {
    std::vector<std::string> argv{};               // argv[0] is the program's path
    std::optional<ChildEnvironment> environment{}; // none: this process's
    std::filesystem::path workDir{};               // empty: this process's
    ChildStream out = ChildStream::Capture;
    ChildStream err = ChildStream::Capture;
    bool input = false;    // a pipe on stdin for feed(); else /dev/null
    bool asNobody = false; // drops to user and group nobody (needs root)
};

class ChildProcess {
public:
    explicit ChildProcess(ChildSetup setup); // see started()
    ~ChildProcess();                         // kills and reaps it if still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }
    const std::string &startError() const { return m_startError; }
    pid_t pid() const { return m_pid; }

    void feed(std::string_view bytes); // blocks until the pipe took them
    void closeInput();
    void signal(int sig) const;

    // Exit code; -1 when a signal ended it, or after killing it when it had
    // not ended within `limit` (timedOut() tells which).
    int wait(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL after `grace`; its exit code as wait() gives it.
    int terminate(std::chrono::milliseconds grace);
    bool ended() const { return m_exit.has_value(); }
    bool timedOut() const { return m_timedOut; }

    std::string output(); // stdout so far
    std::string errors(); // stderr so far
    // Waits until stdout holds `text`, the child closed it, or the time is
    // up; true if it holds the text.
    bool waitForOutput(std::string_view text, std::chrono::milliseconds limit);

private:
    void pump(int waitMs); // reads what the pipes hold, waiting up to waitMs for news
    bool reapIfEnded();
    void closeAll();

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::optional<int> m_exit;
    bool m_timedOut = false;
    std::string m_output;
    std::string m_errors;
    std::string m_startError;
};

struct ChildResult {
    int exitCode = -1; // as ChildProcess::wait; -1 also when it could not start
    std::string output;
    std::string errors;
};

// Starts the child, feeds it `input` and the end of its input (a pipe when
// `input` is given or setup.input is set), and waits for its end.
ChildResult runChild(ChildSetup setup, std::chrono::milliseconds limit, std::string_view input = {});

} // namespace zumo::test
