// The terminal's side of a receive for the tests: blocks under the PC's
// terminal id, and a fixture that runs receiveFile() against a MemoryLink in
// a fresh directory.
//
// The terminal answers by script: `first` is queued before the run, and
// after the PC's n-th write the n-th entry of `replies` is queued (an empty
// entry queues nothing, so the PC waits and its timer runs out). Time comes
// from a fake clock that moves 100 ms each time it is read, so every
// time-out happens without sleeping.
#pragma once

#include "frame.h"
#include "memory_link.h"
#include "receive_machine.h"
#include "recording_view.h"
#include "run_context.h"
#include "settings.h"
#include "wire_blocks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zumo::test {

namespace fs = std::filesystem;
using protocol::TerminalId;

inline constexpr TerminalId kPcId{0x12, 0x34};
inline constexpr TerminalId kOtherId{0x55, 0x66};

inline Bytes control(std::uint8_t code) { return control(code, kPcId); }

inline Bytes header(const std::string &nameField, const std::string &numbers, TerminalId id = kPcId)
{
    return wireBlock(protocol::SOH, bytesOf(nameField + numbers), id);
}

inline Bytes dataBlock(unsigned serial, const Bytes &record, TerminalId id = kPcId)
{
    return wireBlock(protocol::STX, concat({bytesOf(dataBody(serial, "")), record}), id);
}

inline std::string readAll(const fs::path &path)
{
    std::string text;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

inline void writeAll(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// While it lives, a file of this process cannot grow past `bytes`: a write
// beyond fails with EFBIG (SIGXFSZ is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_previousAction);
        ::getrlimit(RLIMIT_FSIZE, &m_previousLimit);
        struct rlimit small = m_previousLimit;
        small.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previousLimit);
        ::sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return m_set; }

private:
    struct rlimit m_previousLimit { };
    struct sigaction m_previousAction { };
    bool m_set = false;
};

class ReceiveTest : public ::testing::Test {
protected:
    ReceiveTest()
    {
        std::string pattern = (fs::temp_directory_path() / "zumo-receive-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        settings.receive = true;
        settings.terminalId = kPcId;
        settings.timeoutSeconds = 2;
        settings.directory = dir.string() + "/";
        setTarget("DATA", ".TXT");
    }
    ~ReceiveTest() override { fs::remove_all(dir); }

    // Whatever happened, no temporary of the output is left behind.
    void TearDown() override
    {
        for (const auto &name : listing())
            EXPECT_NE(name.rfind(".zumo-", 0), 0U) << name;
    }

    void setTarget(const std::string &name, const std::string &extension)
    {
        settings.name = name;
        settings.extension = extension;
    }

    // Runs receiveFile() with the script; returns its result.
    int run()
    {
        link.feed(first);
        link.onWrite([this](MemoryLink &l, const Bytes &) {
            if (m_next < replies.size())
                l.feed(replies[m_next]);
            ++m_next;
        });
        return protocol::receiveFile(ctx);
    }

    // A whole exchange: ENQ, the header, the blocks, then the closing EOT.
    void script(const Bytes &hdr, const std::vector<Bytes> &blocks, bool closingEot = true)
    {
        first = control(protocol::ENQ, kOtherId);
        replies = {hdr};
        replies.insert(replies.end(), blocks.begin(), blocks.end());
        if (closingEot)
            replies.push_back(control(protocol::EOT));
    }

    // The code byte of every control message the PC sent.
    Bytes replyCodes() const
    {
        Bytes codes;
        for (const auto &w : link.writes()) {
            EXPECT_EQ(w.size(), 4U);
            EXPECT_EQ(w[0], protocol::DLE);
            EXPECT_EQ(w[2], kPcId[0]);
            EXPECT_EQ(w[3], kPcId[1]);
            codes.push_back(w.size() > 1 ? w[1] : 0);
        }
        return codes;
    }

    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    core::TransferSettings settings;
    MemoryLink link;
    std::chrono::steady_clock::time_point fakeNow{};
    core::TransferTimer timer{[this] { return fakeNow += std::chrono::milliseconds(100); }};
    RecordingView view;
    std::atomic<std::uint8_t> abortCode{0};
    char resultBuffer[32] = "untouched";
    protocol::RunContext ctx{settings, link, timer, view, abortCode, resultBuffer, {}};

    Bytes first;
    std::vector<Bytes> replies;

private:
    std::size_t m_next = 0;
};

} // namespace zumo::test
