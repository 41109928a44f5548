/*
 * Runs the norvisim simulator as a ChildProcess with its link and trace files in the work
 * directory, and gives tests its exit code, stdout and trace. The constructor returns only after
 * the output holds "ready " and a newline. trace() and count() reread the file from disk on each
 * call. waitForTrace counts again after every inotify wake-up until a matching line appears or the
 * deadline passes.
 */
#include "norvisim_process.h"

#include <fstream>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace zumo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, so poll returns at once instead of taking a negative
// value as wait forever.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

NorvisimProcess::NorvisimProcess(std::vector<std::string> args, std::filesystem::path workDir, std::string program)
    : m_linkPath(workDir / "com1")
    , m_tracePath(workDir / "trace.txt")
{
    std::vector<std::string> argv{std::move(program), "--link", m_linkPath.string(), "--trace", m_tracePath.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    m_child = std::make_unique<ChildProcess>(ChildSetup{.argv = std::move(argv), .err = ChildStream::Inherit});
    if (!m_child->started())
        throw std::runtime_error(m_child->startError());
    // The newline check means the ready line is taken as complete, not only its first word.
    if (!m_child->waitForOutput("ready ", std::chrono::seconds(10)) ||
        m_child->output().find('\n') == std::string::npos) {
        const std::string seen = m_child->output();
        m_child.reset(); // killed and reaped
        throw std::runtime_error("norvisim did not get ready; output: " + seen);
    }
}

NorvisimProcess::~NorvisimProcess()
{
    if (!m_child->ended())
        m_child->terminate(std::chrono::seconds(2)); // kills and reaps it on time-out
}

void NorvisimProcess::hangUp()
{
    if (!m_child->ended()) {
        m_child->signal(SIGKILL);
        m_child->wait(std::chrono::seconds(5));
    }
}

int NorvisimProcess::waitExit(std::chrono::milliseconds timeout) { return m_child->wait(timeout); }

std::string NorvisimProcess::output() { return m_child->output(); }

bool NorvisimProcess::waitForOutput(std::string_view text, std::chrono::milliseconds timeout)
{
    return m_child->waitForOutput(text, timeout);
}

bool NorvisimProcess::waitForTrace(std::string_view tracePrefix, std::chrono::milliseconds timeout) const
{
    const Clock::time_point deadline = Clock::now() + timeout;
    // The directory is watched, not the file: the trace may not exist yet.
    // The watch is set before the first look, so no line can slip between.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return false;
    if (inotify_add_watch(watch, m_tracePath.parent_path().c_str(), IN_CREATE | IN_MODIFY) < 0) {
        close(watch);
        return false;
    }
    bool found = false;
    for (;;) {
        // Looked at before any wait, so a line already written gives true even with a zero
        // timeout.
        if (count(tracePrefix) > 0) {
            found = true;
            break;
        }
        // Checked after a count, so a line that arrives just at the deadline still counts.
        if (Clock::now() >= deadline)
            break;
        pollfd fd{watch, POLLIN, 0};
        if (poll(&fd, 1, msLeft(deadline)) > 0) {
            char events[4096];
            // Drains every queued event so the next poll waits for a new change; their content is
            // not needed because count() rereads the file.
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return found;
}

std::vector<std::string> NorvisimProcess::trace() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_tracePath);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int NorvisimProcess::count(std::string_view tracePrefix) const
{
    int n = 0;
    for (const std::string &line : trace())
        if (line.starts_with(tracePrefix))
            ++n;
    return n;
}

} // namespace zumo::test
