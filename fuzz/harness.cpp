/*
 * Runs three engine entry points on fuzz input, each inside one per-process scratch directory.
 * scratch() creates that directory on first use, and fresh() empties it before every run.
 * fuzzOptionString and fuzzFieldDefinitions write small fixed data files beside the input and
 * point a TransferSettings at them. fuzzReceive turns the first input byte into settings flags and
 * feeds the rest of the input through InputLink. QuietView aborts a run that keeps pumping after
 * the input is used up, and a clock that moves on every read ends every wait; the engine's result
 * code is returned as it is.
 */
#include "harness.h"

#include "fld/fld_reader.h"
#include "link.h"
#include "options.h"
#include "progress_view.h"
#include "receive_machine.h"
#include "run_context.h"
#include "settings.h"
#include "transfer_timer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zumo::fuzz {

namespace {

namespace fs = std::filesystem;

// One scratch directory per process, removed at exit.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "zumo-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable string.
        // Without the directory no run can work, so the process aborts.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_dir = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        // Uses the error_code overload, so a failed removal at exit is silently dropped instead of
        // throwing.
        fs::remove_all(m_dir, ignored);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    // The directory, emptied.
    const fs::path &fresh()
    {
        std::error_code ignored;
        // Removes each entry but keeps the directory, so the returned reference stays valid for
        // the whole process. A failed removal leaves the entry in place instead of stopping the
        // run.
        for (const auto &entry : fs::directory_iterator(m_dir, ignored))
            fs::remove_all(entry.path(), ignored);
        return m_dir;
    }

private:
    fs::path m_dir;
};

Scratch &scratch()
{
    // Function-local static: it is built on the first call and destroyed at exit, and its
    // destructor deletes the directory.
    static Scratch s;
    return s;
}

void writeFile(const fs::path &path, std::string_view bytes)
{
    // Failures to open or write are not reported; the temporary stream closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two CRLF-terminated eight-character records, used as the data file by the harnesses.
constexpr std::string_view kDataFile = "ABCDE123\r\nFGHIJ456\r\n";

// Serves the input once; what the machine writes is dropped.
class InputLink final : public core::Link {
public:
    InputLink(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool exhausted() const { return m_pos >= m_size; }
    // Counts the unread bytes; this reaches zero once readByte has consumed everything.
    int bytesWaiting() override { return static_cast<int>(m_size - m_pos); }
    // Gives bytes as 0..255 and −1 once none are left.
    int readByte() override { return m_pos < m_size ? m_data[m_pos++] : -1; }
    // Reports every byte as written without keeping any.
    int writeBlock(std::span<const std::uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
    void discardInput() override { }
    void discardOutputIfClearToSend() override { }
    // Returns at once, so no wait depends on real time.
    void waitReadable(std::chrono::milliseconds) override { }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Plays the user: once the input is used up, a run without a time-out
// (+L0 waits for ever) is aborted after a while, as a person would.
class QuietView final : public core::ProgressView {
public:
    // Holds references only: link and abortCode must outlive the view, which fuzzReceive ensures
    // by declaring them first.
    QuietView(const InputLink &link, std::atomic<std::uint8_t> &abortCode)
        : m_link(link)
        , m_abort(abortCode)
    { }
    void updateProgress(unsigned, long) override { }
    void showFileName(std::string_view) override { }
    void pump() override
    {
        // Counts only the pumps after the input is exhausted; from the 1001st such pump on, each
        // call stores 90 into the shared abort code.
        if (m_link.exhausted() && ++m_idlePumps > 1000)
            m_abort.store(90);
    }

private:
    const InputLink &m_link;
    std::atomic<std::uint8_t> &m_abort;
    unsigned m_idlePumps = 0;
};

} // namespace

int fuzzOptionString(const std::uint8_t *data, std::size_t size)
{
    // The directory was just emptied, so both files are written again on every run.
    const fs::path &dir = scratch().fresh();
    writeFile(dir / "DATA.TXT", kDataFile);
    writeFile(dir / "DATA.FLD", "file DATA.TXT\r\nfields 5 3\r\n");
    core::TransferSettings settings;
    const std::string_view options(reinterpret_cast<const char *>(data), size);
    int code = core::parseOptionString(options, settings);
    // A refused string, or one that asks to receive, returns here with the parse result; only send
    // settings reach the checks.
    if (code != 0 || settings.receive)
        return code;
    // Whatever file the input named, the checks read only the fixed one.
    settings.drive.clear();
    settings.directory = dir.string() + "/";
    settings.name = "DATA";
    // An extension given in the input is kept; when there is none, .TXT names the data file
    // written above.
    if (settings.extension.empty())
        settings.extension = ".TXT";
    // Any other extension gets its own copy of the data, so the named file exists.
    if (!fs::exists(dir / (settings.name + settings.extension)))
        writeFile(dir / (settings.name + settings.extension), kDataFile);
    return core::checkBeforeSending(settings);
}

int fuzzFieldDefinitions(const std::uint8_t *data, std::size_t size)
{
    const fs::path &dir = scratch().fresh();
    writeFile(dir / "DATA.TXT", kDataFile);
    // The input becomes the definition file byte for byte, NUL bytes included.
    writeFile(dir / "DATA.FLD", std::string_view(reinterpret_cast<const char *>(data), size));
    core::TransferSettings settings;
    settings.directory = dir.string() + "/";
    settings.name = "DATA";
    settings.extension = ".TXT";
    return core::readFieldDefinitions(settings);
}

int fuzzReceive(const std::uint8_t *data, std::size_t size)
{
    const fs::path &dir = scratch().fresh();
    // The first byte picks the settings a run may have.
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    // The flag byte is consumed so the link never serves it. Empty input gives flags 0 and an
    // empty link.
    if (size > 0) {
        ++data;
        --size;
    }
    core::TransferSettings settings;
    settings.receive = true;
    settings.terminalId = {0x12, 0x34};
    // Bit 0x01 sets a zero time-out, the case QuietView's abort is for; otherwise the time-out is
    // two seconds of the fake clock.
    settings.timeoutSeconds = (flags & 0x01) ? 0 : 2;
    settings.directory = dir.string() + "/";
    // Bit 0x02 uses the name (file) with an empty extension instead of DATA.TXT.
    settings.name = (flags & 0x02) ? "(file)" : "DATA";
    settings.extension = (flags & 0x02) ? "" : ".TXT";
    settings.append = (flags & 0x04) != 0;
    settings.nameCheck = (flags & 0x08) != 0;
    settings.fixedLength = (flags & 0x10) != 0;
    if (flags & 0x20) {
        settings.separator[0] = ';';
        settings.separatorLength = 1;
        settings.separatorInUse = true;
    }
    // Bit 0x40 puts a DATA.TXT in place before the run, so the receive meets a file that already
    // exists.
    if (flags & 0x40)
        writeFile(dir / "DATA.TXT", kDataFile);

    InputLink link(data, size);
    // The clock moves 100 ms each time it is read, so every wait ends.
    auto fakeNow = core::TransferTimer::Clock::time_point{};
    core::TransferTimer timer([&fakeNow] { return fakeNow += std::chrono::milliseconds(100); });
    std::atomic<std::uint8_t> abortCode{0};
    QuietView view(link, abortCode);
    // Zero-filled 100-byte buffer handed to the run context.
    char result[100] = {};
    protocol::RunContext ctx{
        settings, link, timer, view, abortCode, result, [](const std::string &) { return std::uint64_t{1} << 30; }};
    return protocol::receiveFile(ctx);
}

} // namespace zumo::fuzz
