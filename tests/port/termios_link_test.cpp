// TermiosLink over pseudo-terminals made here: the test holds the master,
// the link opens the slave through ZUMO_COM<n>.
#include "low_latency.h"
#include "result.h"
#include "scoped_env.h"
#include "speed_termios2.h"
#include "termios_link.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Rows print as their name, so test names stay readable.
template <typename Row>
requires requires(const Row &r) { r.name; }
// Same row printer as the decoder test, so each parameterised test name shows the row's name.
void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

using namespace zumo;
using namespace std::chrono_literals;
using port::TermiosLink;
using zumo::test::ScopedEnv;
using Bytes = std::vector<std::uint8_t>;

// Any wait for the far end ends here: a lost byte fails, it does not hang.
constexpr auto kPatience = 5s;

// Name of the variable that maps a port number to a device, e.g. port 5 gives ZUMO_COM5.
std::string comVariable(unsigned n) { return "ZUMO_COM" + std::to_string(n); }

// Counts this process's open descriptors. The directory iterator holds one descriptor of its own
// while it counts, but it does so for every count, so comparing two counts still shows whether a
// call leaked or closed anything.
std::size_t openDescriptors()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Owns the master side of a new pseudo-terminal and records the slave's path. The master is made
// non-blocking, so send and receive poll in short steps instead of blocking.
class Pty {
public:
    Pty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // grantpt and unlockpt must both succeed before the slave can be opened.
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128];
        // The reentrant ptsname_r writes into this buffer and fails if the name does not fit.
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            throw std::runtime_error("no slave name");
        m_slave = name;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    const std::string &slave() const { return m_slave; }
    int master() const { return m_master; }
    // Closing the master hangs up the slave end, which the far-end-gone tests depend on. Setting
    // -1 makes a second call and the destructor do nothing.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Loops over partial writes. On EAGAIN it waits up to 100 ms for room, it retries on EINTR,
    // and any other error throws.
    void send(const Bytes &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (errno == EAGAIN)
                waitFor(POLLOUT);
            else if (errno != EINTR)
                throw std::runtime_error("master write failed");
        }
    }

    // Reads exactly `count` bytes from the master, or fewer when they do
    // not come within kPatience.
    Bytes receive(std::size_t count)
    {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        std::uint8_t chunk[4096];
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            // The read size is capped so no more than count bytes are ever taken from the master.
            const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - got.size()));
            // A read of zero or less (nothing ready yet, or an error) leads to a poll of up to 100
            // ms, and the deadline still bounds the loop.
            if (n > 0)
                got.insert(got.end(), chunk, chunk + n);
            else
                waitFor(POLLIN);
        }
        return got;
    }

    // Bytes the slave side has queued for reading, seen from the kernel.
    int slaveQueued(int slaveFd) const
    {
        int n = 0;
        ::ioctl(slaveFd, FIONREAD, &n);
        return n;
    }

private:
    // The poll result is ignored. The 100 ms timeout only paces the retry loops in send and
    // receive.
    void waitFor(short events)
    {
        pollfd p{m_master, events, 0};
        ::poll(&p, 1, 100);
    }
    int m_master = -1;
    std::string m_slave;
};

// Each test gets a fresh pty, and SetUp maps ZUMO_COM5 to its slave for the test's length. The
// mapping is optional so it can be made in SetUp, after the pty member exists, and removed in
// TearDown.
class PtyLink : public ::testing::Test {
protected:
    static constexpr unsigned kPort = 5;

    void SetUp() override { m_port.emplace(comVariable(kPort), pty.slave()); }
    void TearDown() override { m_port.reset(); }

    // Only port and rate are set, so every other field keeps its TransferSettings default.
    core::TransferSettings settings(std::uint32_t baud = 9600) const
    {
        core::TransferSettings s;
        s.portNumber = kPort;
        s.baudRate = baud;
        return s;
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // Callers check the result with ASSERT_NE before they use it.
    std::unique_ptr<TermiosLink> open()
    {
        std::unique_ptr<TermiosLink> link;
        EXPECT_EQ(port::openPort(settings(), link), core::Er_NOERROR);
        EXPECT_NE(link, nullptr);
        return link;
    }

    // Waits (bounded) until the link reports at least `count` bytes.
    static int waitForBytes(TermiosLink &link, int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int n = link.bytesWaiting();
        while (n < count && std::chrono::steady_clock::now() < deadline) {
            link.waitReadable(50ms);
            n = link.bytesWaiting();
        }
        return n;
    }

    // A byte that never comes stops the loop after kPatience, so a lost byte shows as a shorter
    // vector and not as a hang.
    static std::vector<int> readAll(TermiosLink &link, int count)
    {
        std::vector<int> values;
        while (static_cast<int>(values.size()) < count && waitForBytes(link, 1) > 0)
            values.push_back(link.readByte());
        return values;
    }

    Pty pty;
    std::optional<zumo::test::ScopedEnv> m_port; // maps the port to the pty
};

// --- device names --------------------------------------------------------

struct PathCase {
    const char *name;
    unsigned port;
    const char *variable; // nullptr: not set
    std::string expected;
};

class DevicePath : public ::testing::TestWithParam<PathCase> { };

TEST_P(DevicePath, ComesFromTheEnvironmentElseTtyS)
{
    const PathCase &c = GetParam();
    const std::string variable = comVariable(c.port);
    const ScopedEnv mapping(variable, c.variable ? std::optional<std::string>(c.variable) : std::nullopt);
    EXPECT_EQ(port::devicePathForPort(c.port), c.expected);
}

// An unmapped port n falls back to /dev/ttyS(n-1), e.g. port 4 gives /dev/ttyS3. An empty variable
// counts as unset, and port 0 yields an empty path.
INSTANTIATE_TEST_SUITE_P(Ports, DevicePath,
    ::testing::Values(PathCase{"Mapped", 1, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        PathCase{"MappedHighPort", 12, "/dev/pts/7", "/dev/pts/7"},
        PathCase{"FirstPortUnmapped", 1, nullptr, "/dev/ttyS0"},
        PathCase{"FourthPortUnmapped", 4, nullptr, "/dev/ttyS3"},
        PathCase{"EmptyVariableCountsAsUnset", 2, "", "/dev/ttyS1"}, PathCase{"PortZeroNamesNoDevice", 0, nullptr, ""}),
    [](const ::testing::TestParamInfo<PathCase> &row) { return std::string(row.param.name); });

// Each later ScopedEnv overrides the one before it, and the third unsets the variable, so port 9
// falls back to /dev/ttyS8. The scopes undo themselves in reverse order.
TEST(DevicePathChanges, VariableIsReadAtEveryCall)
{
    {
        const ScopedEnv first("ZUMO_COM9", "/dev/first");
        EXPECT_EQ(port::devicePathForPort(9), "/dev/first");
        const ScopedEnv second("ZUMO_COM9", "/dev/second");
        EXPECT_EQ(port::devicePathForPort(9), "/dev/second");
        const ScopedEnv unset("ZUMO_COM9", std::nullopt);
        EXPECT_EQ(port::devicePathForPort(9), "/dev/ttyS8");
    }
}

// --- opening -------------------------------------------------------------

TEST_F(PtyLink, OpensRawWithTheRunsSpeed)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    termios t{};
    ASSERT_EQ(::tcgetattr(link->fd(), &t), 0);
    // INPCK with PARMRK makes the driver report parity faults in-band as 0xFF 0x00 x and double a
    // data 0xFF, which MarkDecoder turns back. IGNPAR, ISTRIP and software flow control must be
    // off, or bytes would be dropped, stripped or eaten.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IGNPAR | ISTRIP | IXON | IXOFF), INPCK | PARMRK);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), CLOCAL | CREAD);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(::cfgetispeed(&t), static_cast<speed_t>(B9600));
}

// The first link holds the port, so a second open must fail with EWOULDBLOCK. An unchanged
// descriptor count shows the failed attempt closed whatever it had opened.
TEST_F(PtyLink, SecondOpenWhileHeldIsRefusedAndLeavesNothingOpen)
{
    auto first = open();
    ASSERT_NE(first, nullptr);
    const std::size_t before = openDescriptors();

    std::unique_ptr<TermiosLink> second;
    int err = -1;
    EXPECT_EQ(port::openPort(settings(), second, &err), core::Er_COMOPEN);
    EXPECT_EQ(err, EWOULDBLOCK) << "the first holder's lock refuses it";
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(openDescriptors(), before);

    // The first holder is untouched.
    const Bytes block{'O', 'K'};
    EXPECT_EQ(first->writeBlock(block), 2);
    EXPECT_EQ(pty.receive(2), block);
}

TEST_F(PtyLink, OpensAgainAfterClosing)
{
    for (int round = 0; round < 3; ++round) {
        auto link = open();
        ASSERT_NE(link, nullptr) << "round " << round;
    }
}

// The observer is opened before the link sets the exclusive flag, so that flag cannot refuse it.
TEST_F(PtyLink, ClosingClearsTheExclusiveFlag)
{
    // Root passes TIOCEXCL, so look at the flag itself: it must not stay
    // behind on the pty, whose tty lives on while the master is open.
    const int observer = ::open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    int exclusive = -1;
    {
        auto link = open();
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
    }
    ASSERT_EQ(::ioctl(observer, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(observer);
}

// A mapping exists even for port 0, yet err stays 0, which shows the refusal comes before any
// device is opened.
TEST(OpenPort, PortZeroIsRefused)
{
    const ScopedEnv mapping("ZUMO_COM0", "/dev/null");
    core::TransferSettings s;
    s.portNumber = 0;
    std::unique_ptr<TermiosLink> link;
    int err = -1;
    EXPECT_EQ(port::openPort(s, link, &err), core::Er_COMOPEN);
    EXPECT_EQ(err, 0) << "no device was tried";
    EXPECT_EQ(link, nullptr);
}

struct RefusedDeviceCase {
    const char *name;
    const char *path;
    int err; // what the failed step reported
};

class RefusedDevice : public ::testing::TestWithParam<RefusedDeviceCase> { };

// err carries the errno of the step that failed, and the descriptor count shows nothing from that
// attempt stays open.
TEST_P(RefusedDevice, Gives75AndLeavesNothingOpen)
{
    const ScopedEnv mapping("ZUMO_COM6", GetParam().path);
    core::TransferSettings s;
    s.portNumber = 6;
    const std::size_t before = openDescriptors();
    std::unique_ptr<TermiosLink> link;
    int err = -1;
    EXPECT_EQ(port::openPort(s, link, &err), core::Er_COMOPEN);
    EXPECT_EQ(err, GetParam().err);
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(openDescriptors(), before);
}

// A missing path fails in open with ENOENT. /dev/null opens, but the terminal setup then fails
// with ENOTTY.
INSTANTIATE_TEST_SUITE_P(Devices, RefusedDevice,
    ::testing::Values(RefusedDeviceCase{"Missing", "/nonexistent-dir/ttyNone", ENOENT},
        RefusedDeviceCase{"NotATerminal", "/dev/null", ENOTTY}),
    [](const ::testing::TestParamInfo<RefusedDeviceCase> &row) { return std::string(row.param.name); });

// --- speeds ----------------------------------------------------------------

struct PtySpeedCase {
    const char *name;
    std::uint32_t baud;
};

// Combines the pty fixture with a rate parameter, so each rate gets its own fresh pty.
class PtySpeed : public PtyLink, public ::testing::WithParamInterface<PtySpeedCase> { };

TEST_P(PtySpeed, PtyTakesTheRate)
{
    // The pty driver keeps whatever rate it is given, BOTHER ones included.
    std::unique_ptr<TermiosLink> link;
    ASSERT_EQ(port::openPort(settings(GetParam().baud), link), core::Er_NOERROR);
    ASSERT_NE(link, nullptr);
    // Reads the rate back from the descriptor, so rates outside the standard B constants are
    // checked the same way as standard ones.
    EXPECT_EQ(port::currentSpeed(link->fd()), GetParam().baud);
}

INSTANTIATE_TEST_SUITE_P(Rates, PtySpeed,
    ::testing::Values(PtySpeedCase{"Standard300", 300}, PtySpeedCase{"Standard115200", 115200},
        PtySpeedCase{"Other14400", 14400}, PtySpeedCase{"Other56000", 56000}, PtySpeedCase{"Other128000", 128000},
        PtySpeedCase{"Other256000", 256000}),
    [](const ::testing::TestParamInfo<PtySpeedCase> &row) { return std::string(row.param.name); });

struct RefusedSettingCase {
    const char *name;
    std::uint32_t baud;
    int parity;
};

class RefusedSetting : public PtyLink, public ::testing::WithParamInterface<RefusedSettingCase> { };

// A rate of 0 or parity 7 must give Er_OPTION after the device was opened. The descriptor count
// and the later open() show that the port, its lock and its exclusive flag were all released.
TEST_P(RefusedSetting, Gives9AndClosesThePortAgain)
{
    core::TransferSettings s = settings(GetParam().baud);
    s.parity = GetParam().parity;
    const std::size_t before = openDescriptors();
    std::unique_ptr<TermiosLink> link;
    EXPECT_EQ(port::openPort(s, link), core::Er_OPTION);
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(openDescriptors(), before);
    // Lock and exclusive flag went with it.
    EXPECT_NE(open(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Settings, RefusedSetting,
    ::testing::Values(RefusedSettingCase{"ZeroRate", 0, 0}, RefusedSettingCase{"UnknownParity", 9600, 7}),
    [](const ::testing::TestParamInfo<RefusedSettingCase> &row) { return std::string(row.param.name); });

// --- reading -------------------------------------------------------------

TEST_F(PtyLink, BytesFromTheFarEndArriveInOrder)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->bytesWaiting(), 0);
    pty.send({'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(readAll(*link, 5), (std::vector<int>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(link->bytesWaiting(), 0);
}

TEST_F(PtyLink, EveryByteValueArrivesUnchangedIncludingFF)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    // All 256 byte values, then 0xFF beside 0xFF and 0x00. The driver doubles each data 0xFF, so
    // the link must undo that for each sent byte to come back exactly once.
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    all.insert(all.end(), {0xFF, 0xFF, 0x00, 0xFF}); // FF next to FF and to 00
    pty.send(all);
    const std::vector<int> got = readAll(*link, static_cast<int>(all.size()));
    EXPECT_EQ(got, std::vector<int>(all.begin(), all.end()));
}

TEST_F(PtyLink, ReadWithNothingWaitingIsNoGoodByte)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    const int value = link->readByte();
    // -1 is the value readByte gives when nothing is waiting.
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(core::isBadByte(value));
}

TEST_F(PtyLink, WaitReturnsWhenABytesArrives)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    // The byte is sent from another thread 20 ms after the wait has begun.
    std::thread farEnd([this] {
        std::this_thread::sleep_for(20ms);
        pty.send({0x42});
    });
    // Far longer than the test's own time limit: only the byte ends it.
    while (link->bytesWaiting() == 0)
        link->waitReadable(1h);
    farEnd.join();
    EXPECT_EQ(link->readByte(), 0x42);
}

TEST_F(PtyLink, WaitReturnsAtOnceWhileDecodedBytesAreBuffered)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    pty.send({1, 2});
    // Both bytes are moved into the link's buffer before the first is read.
    ASSERT_EQ(waitForBytes(*link, 2), 2);
    EXPECT_EQ(link->readByte(), 1);
    // The kernel queue is empty now; the buffered byte must end the wait.
    link->waitReadable(1h);
    EXPECT_EQ(link->bytesWaiting(), 1);
    EXPECT_EQ(link->readByte(), 2);
}

TEST_F(PtyLink, ShortWaitWithNothingComingReturns)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    link->waitReadable(20ms);
    // A zero timeout must return at once with nothing waiting.
    link->waitReadable(0ms);
    EXPECT_EQ(link->bytesWaiting(), 0);
}

// --- writing -------------------------------------------------------------

TEST_F(PtyLink, BlockArrivesAtTheFarEnd)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    EXPECT_EQ(link->writeBlock(all), 256);
    EXPECT_EQ(pty.receive(all.size()), all);
}

TEST_F(PtyLink, EmptyBlockWritesNothing)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->writeBlock({}), 0);
}

// The 300000-byte block is more than the pty holds, so writeBlock can only finish while the
// far-end thread drains it. The i * 7 + i / 251 pattern keeps equal byte runs far apart, so a lost
// or reordered chunk shows in the comparison.
TEST_F(PtyLink, BlockLargerThanTheDriverBufferIsWrittenWhole)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    Bytes big(300000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Bytes got;
    std::thread farEnd([&] { got = pty.receive(big.size()); });
    EXPECT_EQ(link->writeBlock(big), static_cast<int>(big.size()));
    farEnd.join();
    EXPECT_EQ(got, big);
}

TEST_F(PtyLink, WriteDiscardsUnreadInputFirst)
{
    auto link = open();
    ASSERT_NE(link, nullptr);

    // Some bytes taken into the link's buffer, more still in the kernel.
    pty.send({'a', 'b', 'c'});
    ASSERT_EQ(waitForBytes(*link, 3), 3);
    ASSERT_EQ(link->readByte(), 'a');
    pty.send({'d', 'e'});
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls the link's descriptor until the kernel reports both new bytes queued, so the write
    // below meets input both in the link's buffer (b, c) and in the kernel (d, e).
    while (pty.slaveQueued(link->fd()) < 2 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{link->fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    ASSERT_EQ(pty.slaveQueued(link->fd()), 2);

    // The write must discard all four unread bytes, buffered and queued, before it sends x.
    EXPECT_EQ(link->writeBlock(Bytes{'x'}), 1);
    EXPECT_EQ(link->bytesWaiting(), 0);
    EXPECT_EQ(pty.receive(1), Bytes{'x'});

    // What comes after the write is read normally.
    pty.send({'f'});
    EXPECT_EQ(readAll(*link, 1), std::vector<int>{'f'});
}

// Both the bytes already decoded into the link and any left in the kernel must be gone after
// discardInput.
TEST_F(PtyLink, DiscardInputDropsBufferedAndQueuedBytes)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    pty.send({1, 2, 3});
    ASSERT_EQ(waitForBytes(*link, 3), 3);
    link->discardInput();
    EXPECT_EQ(link->bytesWaiting(), 0);
    EXPECT_TRUE(core::isBadByte(link->readByte()));
}

TEST_F(PtyLink, OutputIsNotDiscardedOnAPty)
{
    // No modem status on a pty: the last bytes of a run must still reach
    // the far end, both after the explicit discard and after closing.
    const Bytes ack{0x06}, eot{0x04};
    {
        auto link = open();
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(link->writeBlock(ack), 1);
        // A pty has no modem status, so this call must not drop the ack that was already written.
        link->discardOutputIfClearToSend();
        ASSERT_EQ(link->writeBlock(eot), 1);
    }
    EXPECT_EQ(pty.receive(2), (Bytes{0x06, 0x04}));
}

TEST_F(PtyLink, WriteFailsOnceTheFarEndIsGone)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    pty.closeMaster();
    // With the master closed, writeBlock reports -1 instead of a byte count.
    EXPECT_EQ(link->writeBlock(Bytes{1, 2, 3}), -1);
    EXPECT_EQ(link->bytesWaiting(), 0);
    link->waitReadable(10ms); // a hung-up line must not make this fail or hang
}

// --- a port that goes away ------------------------------------------------

struct GoneCase {
    const char *name;
    // What the link is asked first after the far end closed.
    void (*touch)(TermiosLink &link);
};

class PortGone : public PtyLink, public ::testing::WithParamInterface<GoneCase> { };

TEST_P(PortGone, IsReportedAtOnceAndStaysReported)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->portLost());
    pty.closeMaster();
    // The clock starts before the touch, so the touch and the later wait of kPatience together
    // must take under one second.
    const auto start = std::chrono::steady_clock::now();
    GetParam().touch(*link);
    EXPECT_TRUE(link->portLost());
    // A wait on a lost port sleeps nothing out: the run can end now.
    link->waitReadable(kPatience);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(link->portLost());
    EXPECT_EQ(link->bytesWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(FarEndClosed, PortGone,
    ::testing::Values(GoneCase{"while_waiting", [](TermiosLink &l) { l.waitReadable(kPatience); }},
        GoneCase{"while_writing",
            [](TermiosLink &l) {
                l.writeBlock(Bytes{0x10, 0x06});
            }}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(PtyLink, QuietLineIsNoLostPort)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    link->waitReadable(20ms);
    ASSERT_EQ(link->writeBlock(Bytes{0x05}), 1);
    link->waitReadable(20ms);
    EXPECT_FALSE(link->portLost());
}

// Bytes decoded before the hang-up are still handed out in order. Only the wait after them reports
// the port as lost.
TEST_F(PtyLink, BytesBeforeTheHangUpAreReadFirst)
{
    auto link = open();
    ASSERT_NE(link, nullptr);
    pty.send(Bytes{0x41, 0x42});
    ASSERT_EQ(waitForBytes(*link, 2), 2);
    pty.closeMaster();
    EXPECT_EQ(link->readByte(), 0x41);
    EXPECT_EQ(link->readByte(), 0x42);
    link->waitReadable(kPatience);
    EXPECT_TRUE(link->portLost());
}

// --- the driver's low-latency flag ------------------------------------------

struct LatencyCase {
    const char *name;
    // Opens the descriptor under test from the pty, or returns -1 to stand for a descriptor that
    // is not open.
    int (*openFd)(const Pty &pty); // -1: a descriptor that is not open
    int error;                     // what requestLowLatency reports
};

class LowLatency : public ::testing::TestWithParam<LatencyCase> { };

TEST_P(LowLatency, OnlyARealFailureIsAnError)
{
    const LatencyCase &c = GetParam();
    Pty pty;
    const int fd = c.openFd(pty);
    // restoreLatency is called even though nothing changed, so it must accept a request that made
    // no change.
    const port::LowLatencyRequest request = port::requestLowLatency(fd);
    EXPECT_EQ(request.error, c.error);
    EXPECT_FALSE(request.changed); // none of these has the flag to set
    port::restoreLatency(fd, request);
    if (fd >= 0)
        ::close(fd);
}

// Neither a pty nor /dev/null has the flag, and both count as no error. Only the bad descriptor
// yields EBADF.
INSTANTIATE_TEST_SUITE_P(Requests, LowLatency,
    ::testing::Values(
        // A pseudo-terminal has no serial settings: "not a tty" for the request.
        LatencyCase{"pty", [](const Pty &p) { return ::open(p.slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }, 0},
        LatencyCase{"plain_file", [](const Pty &) { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }, 0},
        LatencyCase{"closed_descriptor", [](const Pty &) { return -1; }, EBADF}),
    [](const auto &row) { return std::string(row.param.name); });

struct SerialErrorCase {
    const char *name;
    int error;
    bool unsupported;
};

class SerialError : public ::testing::TestWithParam<SerialErrorCase> { };

TEST_P(SerialError, NotSupportedOrRefusedIsNoFailure)
{
    EXPECT_EQ(port::unsupportedSerialRequest(GetParam().error), GetParam().unsupported);
}

// Permission errors count as unsupported here, the same as ENOTTY and EINVAL. EIO, ENODEV and
// EBADF count as real failures.
INSTANTIATE_TEST_SUITE_P(Errors, SerialError,
    ::testing::Values(SerialErrorCase{"enotty", ENOTTY, true}, SerialErrorCase{"einval", EINVAL, true},
        SerialErrorCase{"no_ioctl_command", 515, true}, SerialErrorCase{"eperm", EPERM, true},
        SerialErrorCase{"eacces", EACCES, true}, SerialErrorCase{"eopnotsupp", EOPNOTSUPP, true},
        SerialErrorCase{"eio", EIO, false}, SerialErrorCase{"enodev", ENODEV, false},
        SerialErrorCase{"ebadf", EBADF, false}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
