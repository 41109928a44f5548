// The headless view: no QApplication exists in this process.
#include "progress_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zumo::progress {
namespace {

// Default settings with only the progress view kind chosen.
core::TransferSettings withKind(unsigned kind)
{
    core::TransferSettings s;
    s.windowKind = kind;
    return s;
}

// Points standard error at `fd` for its lifetime.
class StderrTo {
public:
    // stderr is flushed before dup2, so text buffered earlier goes to the old target. The dup
    // keeps the original so the destructor can put it back.
    explicit StderrTo(int fd)
        : m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        ::dup2(fd, STDERR_FILENO);
    }
    ~StderrTo()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    StderrTo(const StderrTo &) = delete;
    StderrTo &operator=(const StderrTo &) = delete;

private:
    int m_saved;
};

// Sets a SIGINT disposition for the test and puts the old one back.
class SigintAs {
public:
    explicit SigintAs(void (*handler)(int))
    {
        // Zero-initialised, so no flags such as SA_RESTART are set.
        struct sigaction action { };
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_saved);
    }
    ~SigintAs() { ::sigaction(SIGINT, &m_saved, nullptr); }
    SigintAs(const SigintAs &) = delete;
    SigintAs &operator=(const SigintAs &) = delete;

private:
    struct sigaction m_saved { };
};

// Counts calls to the caller's handler. volatile sig_atomic_t is the type a signal handler may
// write.
volatile std::sig_atomic_t g_callerSaw = 0;
extern "C" void callerHandler(int) { g_callerSaw = g_callerSaw + 1; }

// A null new action only reads the current SIGINT handler and leaves it in place.
void (*currentSigint())(int)
{
    struct sigaction now { };
    ::sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

// The tests below rely on no QApplication existing in this process.
TEST(HeadlessSetup, NoQApplicationInThisProcess) { ASSERT_EQ(QCoreApplication::instance(), nullptr); }

class HeadlessSigint : public ::testing::TestWithParam<unsigned> { };

// The view must install its own SIGINT handler. A raised SIGINT changes abortCode only at the next
// pump, where it becomes 90. When the view is destroyed, the caller's handler must be back, so a
// later SIGINT reaches it.
TEST_P(HeadlessSigint, CtrlCAbortsAtPumpAndTheCallersHandlerComesBack)
{
    SigintAs caller(callerHandler);
    g_callerSaw = 0;
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    auto view = createProgressView(withKind(GetParam()), abortCode, nullptr, result);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_NE(currentSigint(), callerHandler);

    view->pump();
    EXPECT_EQ(abortCode.load(), 0) << "no Ctrl-C yet";
    std::raise(SIGINT);
    EXPECT_EQ(abortCode.load(), 0) << "the handler only raises a flag";
    view->pump();
    EXPECT_EQ(abortCode.load(), 90);
    EXPECT_EQ(g_callerSaw, 0) << "Ctrl-C belonged to the run";

    view.reset();
    EXPECT_EQ(currentSigint(), callerHandler);
    std::raise(SIGINT);
    EXPECT_EQ(g_callerSaw, 1);
}

std::string kindName(const ::testing::TestParamInfo<unsigned> &row)
{
    return row.param == 0 ? "none" : row.param == 1 ? "counter" : "bar";
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessSigint, ::testing::Values(0u, 1u, 2u), kindName);

// A SIGINT caught by a view that is destroyed without another pump must not abort the next view's
// run.
TEST(HeadlessSigint, CtrlCBeforeTheViewIsForgotten)
{
    SigintAs caller(callerHandler);
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    {
        auto first = createProgressView(withKind(1), abortCode, nullptr, result);
        std::raise(SIGINT);
        // The run ends without pumping again.
    }
    auto second = createProgressView(withKind(1), abortCode, nullptr, result);
    second->pump();
    EXPECT_EQ(abortCode.load(), 0);
}

TEST(HeadlessSigint, AnIgnoredSigintStaysIgnored)
{
    SigintAs ignored(SIG_IGN);
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    auto view = createProgressView(withKind(1), abortCode, nullptr, result);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(currentSigint(), SIG_IGN);
    std::raise(SIGINT);
    view->pump();
    EXPECT_EQ(abortCode.load(), 0);
    view.reset();
    EXPECT_EQ(currentSigint(), SIG_IGN);
}

// Kind 7 is none of the kinds used elsewhere, yet creation still yields a view and a result of 0.
TEST(HeadlessSigint, NoWindowKindCanFail)
{
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    auto view = createProgressView(withKind(7), abortCode, nullptr, result);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(result, 0);
}

// Drives a view through a typical run.
void runThrough(unsigned kind)
{
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    auto view = createProgressView(withKind(kind), abortCode, nullptr, result);
    ASSERT_NE(view, nullptr);
    view->showFileName("DATA.TXT");
    view->updateProgress(12, 100);
    view->updateProgress(12, 100);
    view->updateProgress(0, -1);
    view->updateProgress(100, 100);
    view->pump();
}

TEST(HeadlessLine, NothingWhenStderrIsNotATerminal)
{
    char path[] = "/tmp/zumo_progress_stderr_XXXXXX";
    // The file is unlinked right after creation, so it disappears on close, and lseek to the end
    // gives its size, which must be 0.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    {
        StderrTo redirect(fd);
        for (unsigned kind : {0u, 1u, 2u})
            runThrough(kind);
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 0);
    ::close(fd);
}

struct LineCase {
    const char *name;
    unsigned kind;
    const char *expected;
};

// Each update redraws the line after a carriage return. The counter pads to five digits. The bar
// has ten cells, so 12 of 100 fills one cell (12 × 10 / 100 = 1.2), shown next to 12.0%. The line
// is first drawn without a file name at creation, and destroying the view ends it with a newline.
const LineCase kLineCases[] = {
    {"counter", 1,
        "\r00000 / 00000"
        "\rDATA.TXT  00000 / 00000"
        "\rDATA.TXT  00012 / 00100"
        "\rDATA.TXT  00100 / 00100"
        "\n"},
    {"bar", 2,
        "\r[..........]   0.0%"
        "\rDATA.TXT  [..........]   0.0%"
        "\rDATA.TXT  [#.........]  12.0%"
        "\rDATA.TXT  [##########] 100.0%"
        "\n"},
    {"none", 0, ""},
};

void PrintTo(const LineCase &row, std::ostream *os) { *os << row.name; }

class HeadlessLine : public ::testing::TestWithParam<LineCase> { };

std::string drain(int fd)
{
    std::string text;
    char buffer[512];
    // A zero poll timeout reads only what is already queued.
    pollfd p{fd, POLLIN, 0};
    // Everything was written before the slave closed; never wait for more.
    while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

TEST_P(HeadlessLine, RewritesOneLineOnATerminal)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Raw mode keeps the pty from turning \n into \r\n, so the expected text matches byte for
    // byte.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    {
        StderrTo redirect(slave);
        runThrough(GetParam().kind);
    }
    ::close(slave);
    EXPECT_EQ(drain(master), GetParam().expected);
    ::close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeadlessLine, ::testing::ValuesIn(kLineCases), [](const auto &row) { return std::string(row.param.name); });

TEST(HeadlessLine, AShorterLineBlanksTheRest)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    {
        StderrTo redirect(slave);
        std::atomic<std::uint8_t> abortCode{0};
        int result = -1;
        auto view = createProgressView(withKind(1), abortCode, nullptr, result);
        view->showFileName("LONGNAME.TXT");
        view->showFileName("A.B");
    }
    ::close(slave);
    // The old line was 27 characters and the new one is 18, so 9 spaces follow it to blank what
    // remains of the longer name.
    EXPECT_EQ(drain(master),
        "\r00000 / 00000"
        "\rLONGNAME.TXT  00000 / 00000"
        "\rA.B  00000 / 00000         "
        "\n");
    ::close(master);
}

} // namespace
} // namespace zumo::progress
