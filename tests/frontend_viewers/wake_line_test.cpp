// The wake-up line over a pseudo-terminal: the test holds the master end and
// plays the terminal; ZUMO_COM1 names the slave.
#include "scoped_env.h"
#include "wake_line.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace dalvex {
namespace {

using namespace std::chrono_literals;

// Owns the master end of a fresh pseudo-terminal for the life of the object, so the test can read
// and write the bytes a real terminal would see and send.
class PtyMaster {
public:
    PtyMaster()
    {
        // O_NOCTTY keeps the new master from becoming the test process's controlling terminal; the
        // slave can only be opened after grantpt and unlockpt succeed.
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0) {
            // If any step fails, m_slave stays empty, so valid() is false and SetUp stops the test
            // before ZUMO_COM1 is mapped.
            if (const char *name = ptsname(m_fd))
                m_slave = name;
        }
    }
    ~PtyMaster()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that two objects never close the same descriptor.
    PtyMaster(const PtyMaster &) = delete;
    PtyMaster &operator=(const PtyMaster &) = delete;

    bool valid() const { return m_fd >= 0 && !m_slave.empty(); }
    const std::string &slave() const { return m_slave; }

    // A short write counts as a failure, because the result is true only when one write call took
    // every byte.
    bool write(const QByteArray &bytes) const
    {
        return ::write(m_fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    }

    // Up to `count` bytes, fewer when the time runs out.
    QByteArray read(qsizetype count, std::chrono::milliseconds timeout) const
    {
        QByteArray got;
        // The deadline is fixed once, so each poll waits only for what is left: with 2s, the first
        // poll may wait 2000 ms, and after 300 ms of reading the next waits about 1700.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // This stops before poll is called with zero or a negative wait; a negative wait would
            // make poll block with no limit.
            if (left.count() <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            // A return of 0 is the time running out and a negative return is an error; either way
            // the loop ends and the bytes gathered so far are returned.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // A read of 0 or -1 also ends the loop.
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }

private:
    int m_fd = -1;
    std::string m_slave;
};

// Reads through the line until `count` characters came or the time ran out;
// each read returns at once, the pauses between them sleep.
QString readUntil(WakeLine &line, qsizetype count, std::chrono::milliseconds timeout)
{
    // The deadline is checked before each readAll, and the 5 ms sleep comes only while data is
    // still short, so the loop neither spins nor waits after the last piece.
    QString got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        got += line.readAll();
        if (got.size() < count)
            QThread::msleep(5);
    }
    return got;
}

// Each test gets its own pseudo-terminal, and ZUMO_COM1 points at its slave.
class WakeLineOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_master.valid());
        mapPortOne(m_master.slave());
    }
    // Dropping the ScopedEnv here puts ZUMO_COM1 back as it was before the test.
    void TearDown() override { m_portOne.reset(); }
    // Points port 1 at `device` until the test ends.
    void mapPortOne(const std::string &device)
    {
        m_portOne.reset(); // the first mapping restores what was there before the test
        // The old mapping is dropped before the new one is made, so the value each ScopedEnv
        // restores is always the one from before the test.
        m_portOne.emplace("ZUMO_COM1", device);
    }

    PtyMaster m_master;
    std::optional<zumo::test::ScopedEnv> m_portOne;
};

TEST_F(WakeLineOverPty, WakeTextArrivesAtTheTerminal)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(line.isOpen());
    EXPECT_TRUE(line.write(QStringLiteral("WAKE")));
    EXPECT_EQ(m_master.read(4, 2s), QByteArray("WAKE"));
    // A one-byte read that finds nothing within 50 ms shows that write sent exactly the four
    // characters.
    EXPECT_EQ(m_master.read(1, 50ms), QByteArray()); // no line end follows
}

TEST_F(WakeLineOverPty, WritesLatin1Bytes)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    // Each Latin-1 character arrives as one raw byte, not as a two-byte UTF-8 sequence.
    EXPECT_TRUE(line.write(QString::fromLatin1("\xe8\xff")));
    EXPECT_EQ(m_master.read(2, 2s), QByteArray("\xe8\xff"));
}

TEST_F(WakeLineOverPty, WhatTheTerminalSendsComesBackThroughReadAll)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    // The control byte 0x01 and the high byte 0x80 come back as one Latin-1 character each.
    ASSERT_TRUE(m_master.write("OK\x01\x80"));
    EXPECT_EQ(readUntil(line, 4, 2s), QString::fromLatin1("OK\x01\x80"));
    EXPECT_EQ(line.readAll(), QString()); // taken once only
}

TEST_F(WakeLineOverPty, ReadAllTakesEverythingPending)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    const QByteArray burst(3000, 'x');
    ASSERT_TRUE(m_master.write(burst));
    // Only the count is compared; the 5s deadline leaves time for several readAll calls to gather
    // all 3000 bytes.
    EXPECT_EQ(readUntil(line, burst.size(), 5s).size(), burst.size());
}

TEST_F(WakeLineOverPty, IdleLineReadsEmpty)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    // With nothing pending, readAll returns an empty string at once and leaves the line open.
    EXPECT_EQ(line.readAll(), QString());
    EXPECT_TRUE(line.isOpen());
}

TEST_F(WakeLineOverPty, ClosedLineNeitherWritesNorReads)
{
    WakeLine line;
    EXPECT_FALSE(line.isOpen());
    // A line that was never opened refuses to write and reads empty.
    EXPECT_FALSE(line.write(QStringLiteral("WAKE")));
    EXPECT_EQ(line.readAll(), QString());
    ASSERT_TRUE(line.open());
    line.close();
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.write(QStringLiteral("WAKE")));
    // After close, nothing written reaches the terminal.
    EXPECT_EQ(m_master.read(1, 50ms), QByteArray());
}

TEST_F(WakeLineOverPty, ReopensAroundACycle)
{
    WakeLine line;
    ASSERT_TRUE(line.open());
    // Opening a line that is already open returns true.
    EXPECT_TRUE(line.open()); // already open: stays open
    line.close();
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(line.write(QStringLiteral("WAKE")));
    EXPECT_EQ(m_master.read(4, 2s), QByteArray("WAKE"));
}

TEST_F(WakeLineOverPty, PortMapIsReadAtEveryOpen)
{
    PtyMaster other;
    ASSERT_TRUE(other.valid());
    WakeLine line;
    ASSERT_TRUE(line.open());
    line.close();
    // The port is remapped between close and the next open; deviceName shows the new path at once.
    mapPortOne(other.slave());
    EXPECT_EQ(WakeLine::deviceName(), QString::fromStdString(other.slave()));
    ASSERT_TRUE(line.open());
    EXPECT_TRUE(line.write(QStringLiteral("WAKE")));
    EXPECT_EQ(other.read(4, 2s), QByteArray("WAKE"));
    // Silence on the first terminal shows that the reopened line did not keep the old device.
    EXPECT_EQ(m_master.read(1, 50ms), QByteArray());
}

TEST_F(WakeLineOverPty, MissingDeviceDoesNotOpen)
{
    // A path with no device makes open fail, and the line stays closed.
    mapPortOne("/nonexistent/ttyZUMO");
    WakeLine line;
    EXPECT_FALSE(line.open());
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.write(QStringLiteral("WAKE")));
}

TEST(WakeLineDevice, DefaultsToTheFirstSerialPort)
{
    {
        // A ScopedEnv given nullopt leaves ZUMO_COM1 unset inside this block; an empty value also
        // falls back to /dev/ttyS0.
        const zumo::test::ScopedEnv unset("ZUMO_COM1", std::nullopt);
        EXPECT_EQ(WakeLine::deviceName(), QStringLiteral("/dev/ttyS0"));
    }
    const zumo::test::ScopedEnv empty("ZUMO_COM1", "");
    EXPECT_EQ(WakeLine::deviceName(), QStringLiteral("/dev/ttyS0"));
}

} // namespace
} // namespace dalvex
