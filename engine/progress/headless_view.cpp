#include "headless_view.h"
#include "zumo/file_io.h"
#include "zumo/result_codes.h"

#include <QCoreApplication>
#include <QThread>

#include <cerrno>
#include <unistd.h>

namespace zumo::progress {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

// A closed or failing stderr costs the line, not the run.
void writeText(int fd, const std::string &text) { (void)zumo::writeAll(fd, text.data(), text.size()); }

} // namespace

HeadlessView::HeadlessView(unsigned kind, std::atomic<std::uint8_t> &abortCode)
    : m_kind(kind)
    , m_abortCode(abortCode)
    , m_toTerminal((kind == 1 || kind == 2) && ::isatty(STDERR_FILENO) == 1)
{
    g_interrupted = 0;
    struct sigaction action { };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Restart interrupted file I/O; the waits on the line poll briefly and
    // see the flag at their next pump anyway.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], nullptr, &m_previous[i]) != 0)
            continue;
        if (m_previous[i].sa_handler == SIG_IGN)
            continue; // started with it ignored: the signal was not meant for us
        m_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

HeadlessView::~HeadlessView()
{
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (m_installed[i])
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
    if (m_drawn)
        writeText(STDERR_FILENO, "\n");
}

void HeadlessView::updateProgress(unsigned current, long total)
{
    const ProgressValues next = applyUpdate(m_values, current, total);
    if (next == m_values && m_drawn)
        return; // nothing new to show: keep the hot path cheap
    m_values = next;
    redraw();
}

void HeadlessView::showFileName(std::string_view name)
{
    m_name.assign(name);
    redraw();
}

void HeadlessView::pump()
{
    if (g_interrupted != 0) {
        g_interrupted = 0;
        m_abortCode.store(Er_ABORT);
    }
    // A console Qt caller still has its timers and sockets served.
    if (QCoreApplication *app = QCoreApplication::instance();
        app != nullptr && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}

std::chrono::milliseconds HeadlessView::idleSlice() const
{
    // Nothing but the port and Ctrl-C can need the engine here, and both wake
    // its sleep at once; a console Qt caller's events still want short turns.
    if (QCoreApplication::instance() != nullptr)
        return std::chrono::milliseconds{5};
    return std::chrono::milliseconds{50};
}

void HeadlessView::redraw()
{
    if (!m_toTerminal)
        return;
    std::string text = headlessText(m_kind, m_name, m_values);
    if (m_drawn && text == m_line)
        return;
    std::string out = "\r" + text;
    // Blank what a longer previous line leaves behind.
    if (text.size() < m_line.size())
        out.append(m_line.size() - text.size(), ' ');
    writeText(STDERR_FILENO, out);
    m_line = std::move(text);
    m_drawn = true;
}

} // namespace zumo::progress
