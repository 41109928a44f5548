/*
 * Runs another program as a child for tests. The constructor builds argv and envp, opens the pipes
 * and /dev/null, forks, and learns through a close-on-exec report pipe whether exec succeeded.
 * After that, pump is what moves the child's stdout and stderr into m_output and m_errors, and
 * wait, output, errors and waitForOutput all go through it. The exit is recorded by reapIfEnded or
 * by wait's kill on timeout. Once m_exit is set, signal and the destructor leave the pid alone.
 */
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace zumo::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll treats a negative timeout as waiting forever.
    return left < 0 ? 0 : static_cast<int>(left);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    // Resetting to -1 makes a second call harmless, which the Pipe destructor relies on after an
    // end was closed or swapped out.
    fd = -1;
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int ends[2];
        // O_CLOEXEC keeps every end out of the exec'd program, except the ones dup2 copies onto 0,
        // 1 or 2.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    ~Pipe()
    {
        closeFd(read);
        closeFd(write);
    }
};

// Writes to a pipe whose reader is gone: EPIPE for this call instead of a
// SIGPIPE that would end the test binary.
ssize_t writeWithoutSigpipe(int fd, std::string_view bytes)
{
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EPIPE) {
        const timespec now{0, 0};
        // The pending SIGPIPE raised by the write is consumed here, because unblocking it at the
        // restore below would deliver it. errno is set again afterwards, since sigtimedwait
        // overwrote it.
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
        errno = EPIPE;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return put;
}

// Reads what `fd` holds now into `into`; closes it at its end.
void readAvailable(int &fd, std::string &into)
{
    char buffer[4096];
    // End of file or a hard error closes fd and sets it to -1, which removes it from later polls.
    // EAGAIN, possible because the constructor made it non-blocking, just means nothing more for
    // now.
    while (fd >= 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            closeFd(fd);
        else if (errno == EAGAIN)
            return;
    }
}

// Between fork and exec only async-signal-safe calls: everything the child
// needs is prepared before.
[[noreturn]] void becomeChild(
    int in, int out, int err, const char *workDir, bool asNobody, char **argv, char **envp, int report)
{
    // A negative descriptor means Inherit: the child keeps that stream. Under Merge, out and err
    // are the same pipe end, so both streams go into one capture.
    if ((in >= 0 && ::dup2(in, STDIN_FILENO) < 0) || (out >= 0 && ::dup2(out, STDOUT_FILENO) < 0) ||
        (err >= 0 && ::dup2(err, STDERR_FILENO) < 0))
        ::_exit(127);
    if ((workDir != nullptr && ::chdir(workDir) != 0) ||
        (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))) {
        // The errno goes to the parent through the report pipe, and a non-empty read there means
        // the start failed.
        const int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv, envp);
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

ChildEnvironment ChildEnvironment::inherited()
{
    ChildEnvironment environment;
    // Entries without '=' are skipped, and a repeated name keeps its last value.
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment.m_variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return environment;
}

ChildEnvironment &ChildEnvironment::set(const std::string &name, const std::string &value)
{
    m_variables[name] = value;
    return *this;
}

ChildEnvironment &ChildEnvironment::unset(const std::string &name)
{
    m_variables.erase(name);
    return *this;
}

std::vector<std::string> ChildEnvironment::entries() const
{
    std::vector<std::string> entries;
    entries.reserve(m_variables.size());
    // Comes out sorted by name because m_variables is a std::map.
    for (const auto &[name, value] : m_variables)
        entries.push_back(name + "=" + value);
    return entries;
}

ChildProcess::ChildProcess(ChildSetup setup)
{
    if (setup.argv.empty()) {
        m_startError = "no program";
        return;
    }
    // These pointers point into setup's strings, which live until the constructor returns, so the
    // child gets ready arrays without allocating after fork.
    std::vector<char *> argv;
    for (std::string &a : setup.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = setup.environment ? setup.environment->entries() : std::vector<std::string>{};
    std::vector<char *> envp;
    for (std::string &e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Pipe in, out, err, report;
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0 || !in.open() || !out.open() || !err.open() || !report.open()) {
        m_startError = std::string("cannot set up the pipes: ") + std::strerror(errno);
        closeFd(devNull);
        return;
    }
    const auto childEnd = [&](ChildStream how, int pipeEnd) {
        switch (how) {
        case ChildStream::Capture: return pipeEnd;
        case ChildStream::Discard: return devNull;
        case ChildStream::Merge: return out.write;
        case ChildStream::Inherit: break;
        }
        return -1;
    };
    const int childIn = setup.input ? in.read : devNull;
    // Merge applies to stderr only, so on stdout it counts as Capture.
    const int childOut = childEnd(setup.out == ChildStream::Merge ? ChildStream::Capture : setup.out, out.write);
    const int childErr = childEnd(setup.err, err.write);
    const std::string workDir = setup.workDir.string();

    const pid_t pid = ::fork();
    if (pid == 0)
        becomeChild(childIn, childOut, childErr, workDir.empty() ? nullptr : workDir.c_str(), setup.asNobody,
            argv.data(), setup.environment ? envp.data() : environ, report.write);
    closeFd(devNull);
    if (pid < 0) {
        m_startError = std::string("fork failed: ") + std::strerror(errno);
        return;
    }
    // The parent's copy of the write end has to go, or this read would never see end of file. On a
    // good exec the child's copy closes on exec and got is 0, and on a failure got is the size of
    // an int.
    closeFd(report.write);
    int error = 0;
    ssize_t got;
    do
        got = ::read(report.read, &error, sizeof error);
    while (got < 0 && errno == EINTR);
    if (got > 0) { // exec never happened
        int status = 0;
        ::waitpid(pid, &status, 0);
        m_startError = "cannot start " + setup.argv.front() + ": " + std::strerror(error);
        return;
    }
    m_pid = pid;
    // If the pidfd cannot be opened it stays -1, and pump then caps its waits at 50 ms.
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    // Swapping moves the kept ends into members and leaves -1 in the Pipes. Their destructors
    // close the rest, including out.write, without which the capture would never reach end of
    // file.
    if (setup.input)
        std::swap(m_in, in.write);
    if (setup.out == ChildStream::Capture || setup.out == ChildStream::Merge)
        std::swap(m_out, out.read);
    if (setup.err == ChildStream::Capture)
        std::swap(m_err, err.read);
    for (const int fd : {m_out, m_err})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (started() && !m_exit) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    closeAll();
}

void ChildProcess::closeAll()
{
    closeFd(m_in);
    closeFd(m_out);
    closeFd(m_err);
    closeFd(m_pidFd);
}

void ChildProcess::feed(std::string_view bytes)
{
    // m_in is left blocking, so each write waits until the pipe takes at least part of the bytes,
    // and EINTR simply retries.
    while (m_in >= 0 && !bytes.empty()) {
        const ssize_t put = writeWithoutSigpipe(m_in, bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) { // it closed its stdin: the rest has no reader
            closeFd(m_in);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void ChildProcess::closeInput() { closeFd(m_in); }

void ChildProcess::signal(int sig) const
{
    if (started() && !m_exit)
        ::kill(m_pid, sig);
}

void ChildProcess::pump(int waitMs)
{
    pollfd fds[3];
    nfds_t n = 0;
    for (const int fd : {m_out, m_err})
        if (fd >= 0)
            fds[n++] = {fd, POLLIN, 0};
    // The pidfd becomes readable when the child ends, so poll also wakes on the exit itself.
    if (m_pidFd >= 0 && !m_exit)
        fds[n++] = {m_pidFd, POLLIN, 0};
    // Without a pidfd only waitpid sees the end: cap the wait.
    if (m_pidFd < 0 && !m_exit)
        waitMs = std::min(waitMs, 50);
    if (n > 0)
        ::poll(fds, n, waitMs);
    readAvailable(m_out, m_output);
    readAvailable(m_err, m_errors);
}

bool ChildProcess::reapIfEnded()
{
    if (m_exit)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return false;
    // A signal death gives -1, and so does a failed waitpid (r of -1).
    m_exit = r == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int ChildProcess::wait(std::chrono::milliseconds limit)
{
    if (!started())
        return -1;
    const Clock::time_point deadline = Clock::now() + limit;
    // The loop always ends with m_exit set, either by reaping or on the timeout path, so the
    // dereference below is valid.
    while (!reapIfEnded()) {
        if (Clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_exit = -1;
            m_timedOut = true;
            break;
        }
        pump(msLeft(deadline));
    }
    // A last non-waiting pump collects what the pipes still hold after the exit.
    pump(0);
    return *m_exit;
}

int ChildProcess::terminate(std::chrono::milliseconds grace)
{
    signal(SIGTERM);
    return wait(grace);
}

std::string ChildProcess::output()
{
    pump(0);
    return m_output;
}

std::string ChildProcess::errors()
{
    pump(0);
    return m_errors;
}

bool ChildProcess::waitForOutput(std::string_view text, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        pump(0);
        if (m_output.find(text) != std::string::npos)
            return true;
        // m_out is -1 once the child closed stdout, and no more text can arrive then.
        if (m_out < 0 || Clock::now() >= deadline)
            return false;
        pollfd fd{m_out, POLLIN, 0};
        ::poll(&fd, 1, msLeft(deadline));
    }
}

ChildResult runChild(ChildSetup setup, std::chrono::milliseconds limit, std::string_view input)
{
    // Non-empty input forces a stdin pipe, and closeInput then gives the child end of file. If the
    // start fails, exitCode stays -1 and errors holds the start error.
    setup.input = setup.input || !input.empty();
    ChildProcess child(std::move(setup));
    ChildResult result;
    if (!child.started()) {
        result.errors = child.startError();
        return result;
    }
    child.feed(input);
    child.closeInput();
    result.exitCode = child.wait(limit);
    result.output = child.output();
    result.errors = child.errors();
    return result;
}

} // namespace zumo::test
