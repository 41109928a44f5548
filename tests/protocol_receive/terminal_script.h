// The terminal's side of an upload for the tests: block builders and a
// fixture that runs upload() against a MemoryLink in a fresh directory.
//
// The terminal answers by script: `first` is queued before the run, and
// after the PC's n-th write the n-th entry of `replies` is queued (an empty
// entry queues nothing, so the PC waits and its timer runs out). Time comes
// from a fake clock that moves 100 ms each time it is read, so every
// time-out happens without sleeping.
#pragma once

#include "memory_link.h"
#include "progress_view.h"
#include "frame.h"
#include "receive_machine.h"
#include "run_context.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

namespace zumo::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using protocol::TerminalId;

inline constexpr TerminalId kPcId{0x12, 0x34};
inline constexpr TerminalId kOtherId{0x55, 0x66};

inline Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

inline Bytes control(std::uint8_t code, TerminalId id = kPcId) { return {protocol::DLE, code, id[0], id[1]}; }

// Wire image of a block: DLE, opener, id, body, then ETX and the CRC.
inline Bytes wireBlock(std::uint8_t opener, const Bytes &body, TerminalId id = kPcId)
{
    Bytes text{protocol::DLE, opener, id[0], id[1]};
    text.insert(text.end(), body.begin(), body.end());
    text.resize(text.size() + 3);
    const std::size_t n = protocol::sealBlock(text, text.size() - 3);
    Bytes wire(2 * n);
    wire.resize(protocol::frameBlock(std::span<const std::uint8_t>(text.data(), n), wire));
    return wire;
}

// Header body: the 12-character name field as given, then the record count,
// field count and field lengths (data files) as digits.
inline Bytes headerBody(const std::string &nameField, const std::string &numbers)
{
    return bytesOf(nameField + numbers);
}

inline Bytes header(const std::string &nameField, const std::string &numbers, TerminalId id = kPcId)
{
    return wireBlock(protocol::SOH, headerBody(nameField, numbers), id);
}

inline Bytes dataBlock(unsigned serial, const Bytes &record, TerminalId id = kPcId)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05u", serial);
    Bytes body = bytesOf(digits);
    body.insert(body.end(), record.begin(), record.end());
    return wireBlock(protocol::STX, body, id);
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class RecordingView final : public progress::ProgressView {
public:
    void updateProgress(unsigned current, long total) override { updates.emplace_back(current, total); }
    void showFileName(std::string_view name) override { shown = name; }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }

    std::vector<std::pair<unsigned, long>> updates;
    std::string shown;
    unsigned pumps = 0;
    std::function<void(unsigned)> onPump;
};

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

inline void writeAll(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// While it lives, a file of this process cannot grow past `bytes`: a write
// beyond fails with EFBIG (SIGXFSZ is ignored meanwhile), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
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
    struct rlimit m_previousLimit {};
    struct sigaction m_previousAction {};
    bool m_set = false;
};

class UploadTest : public ::testing::Test {
protected:
    UploadTest()
    {
        std::string pattern = (fs::temp_directory_path() / "zumo-receive-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        settings.receive = true;
        settings.terminalId = kPcId;
        settings.timeoutSeconds = 2;
        settings.directory = dir.string() + "/";
        setTarget("DATA", ".TXT");
    }
    ~UploadTest() override { fs::remove_all(dir); }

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

    // Runs upload() with the script; returns its result.
    int run()
    {
        link.feed(first);
        link.onWrite([this](MemoryLink &l, const Bytes &) {
            if (m_next < replies.size())
                l.feed(replies[m_next]);
            ++m_next;
        });
        return protocol::upload(ctx);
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
    engine::TransferSettings settings;
    MemoryLink link;
    std::chrono::steady_clock::time_point fakeNow{};
    port::TransferTimer timer{[this] { return fakeNow += std::chrono::milliseconds(100); }};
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
