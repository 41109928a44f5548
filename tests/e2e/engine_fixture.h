// End-to-end fixture: the real engine (libZumow32d.so) on one end of a
// pseudo-terminal, norvisim playing the terminal on the other.
#pragma once

#include "norvisim_process.h"
#include "zumow32d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/mount.h>

namespace zumo::test {

// The receive temporaries (".zumo-*") in `dir`, sorted.
inline std::vector<std::string> temporaryFiles(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".zumo-", 0) == 0)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A small file system of our own (tmpfs of `size`, such as "16k"), so
// "disk full" is real. Mounting needs root; tests skip without it.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path &where, const std::string &size)
        : m_where(where)
    {
        std::filesystem::create_directories(where);
        m_mounted = ::mount("zumo-test", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};

class EngineRun : public testing::Test {
protected:
    std::filesystem::path dir() const { return m_tmp.path(); }
    std::filesystem::path terminalDir() const { return m_tmp.path() / "terminal"; }
    // The PC's receiving directory, made on first use.
    std::filesystem::path pcDir() const
    {
        std::filesystem::create_directories(m_tmp.path() / "pc");
        return m_tmp.path() / "pc";
    }

    // Starts norvisim with `args` and points port 1 at it.
    void startTerminal(std::vector<std::string> args)
    {
        m_sim = std::make_unique<NorvisimProcess>(std::move(args), m_tmp.path());
        m_port.emplace("ZUMO_COM1", m_sim->linkPath().string());
    }
    // Points port 1 at `device` instead (a relay in front of the terminal).
    void pointPortOneAt(const std::filesystem::path &device)
    {
        m_port.reset();
        m_port.emplace("ZUMO_COM1", device.string());
    }
    void startReceivingTerminal(std::vector<std::string> extra = {})
    {
        std::filesystem::create_directories(terminalDir());
        std::vector<std::string> args{"--receive", terminalDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        startTerminal(std::move(args));
    }
    void startSendingTerminal(const std::string &file, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"--send", file};
        args.insert(args.end(), extra.begin(), extra.end());
        startTerminal(std::move(args));
    }

    NorvisimProcess &terminal() { return *m_sim; }

    // Runs one transfer in this process; `result` keeps the engine's buffer.
    int exec(const std::string &options)
    {
        std::snprintf(result, sizeof result, "%s", "untouched");
        return ExecZumo(nullptr, options.c_str(), result);
    }

    // Quotes a path as the option string wants it.
    std::string quoted(const std::filesystem::path &p) const { return "\"" + p.string() + "\""; }

    // Waits for the terminal to end (it serves one transfer by default).
    int terminalExit() { return m_sim->waitExit(std::chrono::seconds(20)); }

    char result[100] = {};

private:
    TempDir m_tmp;
    std::unique_ptr<NorvisimProcess> m_sim;
    std::optional<ScopedEnv> m_port;
};

} // namespace zumo::test
