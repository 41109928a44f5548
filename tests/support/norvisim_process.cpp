#include "norvisim_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zumo::test {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

NorvisimProcess::NorvisimProcess(std::vector<std::string> args, std::filesystem::path workDir, std::string program)
    : m_linkPath(workDir / "com1"), m_tracePath(workDir / "trace.txt")
{
    std::vector<std::string> argv{program, "--link", m_linkPath.string(), "--trace", m_tracePath.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    for (std::string &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    m_out = pipeFds[0];
    if (rc != 0) {
        close(m_out);
        m_out = -1;
        m_pid = -1;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));

    if (!waitForOutput("ready ", std::chrono::seconds(10)) || m_output.find('\n') == std::string::npos) {
        const std::string seen = m_output;
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitExit(std::chrono::seconds(5));
        }
        if (m_out >= 0)
            close(m_out);
        if (m_pidFd >= 0)
            close(m_pidFd);
        throw std::runtime_error("norvisim did not get ready; output: " + seen);
    }
}

NorvisimProcess::~NorvisimProcess()
{
    if (m_pid > 0 && !m_exit) {
        kill(m_pid, SIGTERM);
        waitExit(std::chrono::seconds(2)); // kills and reaps it on time-out
    }
    if (m_out >= 0)
        close(m_out);
    if (m_pidFd >= 0)
        close(m_pidFd);
}

void NorvisimProcess::drain(int waitMs)
{
    pollfd fds[2];
    nfds_t n = 0;
    if (m_out >= 0)
        fds[n++] = {m_out, POLLIN, 0};
    if (m_pidFd >= 0 && !m_exit)
        fds[n++] = {m_pidFd, POLLIN, 0};
    // Without a pidfd the child's end is only seen by waitpid: cap the wait.
    if (m_pidFd < 0)
        waitMs = std::min(waitMs, 50);
    if (poll(fds, n, waitMs) <= 0 || m_out < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(m_out, buffer, sizeof buffer);
        if (got > 0) {
            m_output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) { // the writer is gone: nothing more will come
            close(m_out);
            m_out = -1;
        }
        break;
    }
}

void NorvisimProcess::reap(int status)
{
    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void NorvisimProcess::hangUp()
{
    if (m_pid > 0 && !m_exit) {
        kill(m_pid, SIGKILL);
        waitExit(std::chrono::seconds(5));
    }
}

int NorvisimProcess::waitExit(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!m_exit && m_pid > 0) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            reap(status);
            break;
        }
        if (r < 0) {
            m_exit = -1;
            break;
        }
        if (Clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_exit = -1;
            return -1;
        }
        // Wakes on output or on the child's exit (pidfd); the 50 ms cap only
        // matters if pidfd is unavailable.
        drain(msLeft(deadline));
    }
    drain(0);
    return *m_exit;
}

std::string NorvisimProcess::output()
{
    drain(0);
    return m_output;
}

bool NorvisimProcess::waitForOutput(std::string_view text, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        drain(0);
        if (m_output.find(text) != std::string::npos)
            return true;
        if (m_out < 0 || Clock::now() >= deadline)
            return false;
        pollfd fd{m_out, POLLIN, 0};
        poll(&fd, 1, msLeft(deadline));
    }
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
        if (count(tracePrefix) > 0) {
            found = true;
            break;
        }
        if (Clock::now() >= deadline)
            break;
        pollfd fd{watch, POLLIN, 0};
        if (poll(&fd, 1, msLeft(deadline)) > 0) {
            char events[4096];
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

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zumo-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string &value) : m_name(std::move(name))
{
    if (const char *old = std::getenv(m_name.c_str()))
        m_old = old;
    setenv(m_name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void writeFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zumo::test
