// Protocol event trace: one line per event, appended and flushed at once, so
// a test can read it while the simulator is still running.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace norvisim {

class Trace {
public:
    explicit Trace(const std::string &path); // empty path: no trace
    ~Trace();
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    bool ok() const { return m_path.empty() || m_file != nullptr; }
    // Whether lines are written: the per-block lines are only formed then.
    bool on() const { return m_file != nullptr; }
    void line(const std::string &text);

private:
    std::string m_path;
    std::FILE *m_file = nullptr;
};

std::string hexId(std::uint16_t id);                       // "0102"
std::string hexBytes(std::span<const std::uint8_t> bytes); // "10 05 00 00"

} // namespace norvisim
