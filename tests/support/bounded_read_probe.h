// Helpers for the tests of files that must be read without blocking and
// within a small amount of memory.
//
//   writeLongLineFile(path, before, lineBytes, after)  `before`, then one line
//       of `lineBytes` bytes (a hole in the file, read back as NULs), then
//       `after`: a huge line that costs no disk space
//   peakResidentKiB()       the process's peak resident memory so far
//   kMeasuresMemory         false under AddressSanitizer, whose shadow memory
//                           makes the peak meaningless; the time bound stays
//   FifoRescue              opens a FIFO for writing after a while, so a
//                           reader stuck in open() or read() is set free;
//                           rescued() tells the test it was stuck
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zumo::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMeasuresMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMeasuresMemory = false;
#else
inline constexpr bool kMeasuresMemory = true;
#endif
#else
inline constexpr bool kMeasuresMemory = true;
#endif

inline long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline void writeLongLineFile(
    const std::filesystem::path &path, const std::string &before, off_t lineBytes, const std::string &after)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string());
    const auto writeAt = [&](const std::string &text, off_t at) {
        if (::pwrite(fd, text.data(), text.size(), at) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write " + path.string());
    };
    writeAt(before, 0);
    writeAt(after, static_cast<off_t>(before.size()) + lineBytes);
    ::close(fd);
}

class FifoRescue {
public:
    FifoRescue(std::filesystem::path fifo, std::chrono::seconds after)
        : m_thread([this, fifo = std::move(fifo), after] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, after, [this] { return m_finished; }))
                return;
            // Still running: whoever waits on the FIFO gets a writer and
            // then the end of the file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            m_rescued = true;
            if (fd >= 0)
                ::close(fd);
        })
    { }
    ~FifoRescue() { finish(); }
    FifoRescue(const FifoRescue &) = delete;
    FifoRescue &operator=(const FifoRescue &) = delete;

    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool rescued() const { return m_rescued; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_rescued{false};
    std::thread m_thread;
};

} // namespace zumo::test
