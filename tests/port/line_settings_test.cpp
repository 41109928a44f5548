// The termios flag helpers, checked on plain structs: no device needed.
#include "termios_link.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Rows print as their name, so test names stay readable.
template <typename Row>
requires requires(const Row &r) { r.name; }
// Only types with a name member get this printer, so gtest shows the row name instead of its
// bytes.
void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

using namespace zumo;
using port::detail::applyLineSettings;
using port::detail::makeRaw;
using port::detail::setDataBits;
using port::detail::setParity;
using port::detail::setStopBits;
using port::detail::standardSpeed;

// A terminal as a login shell would leave it: cooked, echoing, with flow
// control, and with every bit the helpers must clear set.
termios cookedTerminal()
{
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | IXANY | IGNPAR | ISTRIP | IGNBRK | BRKINT | INLCR | IGNCR | IMAXBEL | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS5 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    // Non-zero VMIN and VTIME let the test see makeRaw set both to 0.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 5;
    return t;
}

TEST(MakeRaw, TurnsACookedTerminalIntoATransferLine)
{
    termios t = cookedTerminal();
    makeRaw(t);
    // Parity errors must be checked and marked, not ignored or stripped.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), INPCK | PARMRK);
    EXPECT_EQ(t.c_iflag & (IGNPAR | ISTRIP | IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | IGNBRK | BRKINT), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // VMIN and VTIME both 0 make a read return at once with whatever bytes are waiting.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // Character framing is left to its own helpers.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS5));
}

struct FramingCase {
    const char *name;
    bool eightDataBits;
    int parity;
    bool twoStopBits;
    tcflag_t expected; // CSIZE | PARENB | PARODD | CMSPAR | CSTOPB bits
};

class Framing : public ::testing::TestWithParam<FramingCase> { };

TEST_P(Framing, HelpersSetExactlyTheFramingBits)
{
    const FramingCase &c = GetParam();
    // kFraming covers every bit the three framing helpers own; the rest of c_cflag, such as
    // CRTSCTS and HUPCL here, must come through untouched.
    constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    termios t = cookedTerminal();
    const tcflag_t untouched = t.c_cflag & ~kFraming;

    setDataBits(t, c.eightDataBits);
    // Parity 0 is none, 1 odd and 2 even, as the rows show; CMSPAR, set in the cooked terminal,
    // ends up cleared in every row.
    ASSERT_TRUE(setParity(t, c.parity));
    setStopBits(t, c.twoStopBits);
    EXPECT_EQ(t.c_cflag & kFraming, c.expected);
    EXPECT_EQ(t.c_cflag & ~kFraming, untouched);

    // The same through the run's settings, on top of raw mode.
    core::TransferSettings s;
    s.eightDataBits = c.eightDataBits;
    s.parity = c.parity;
    s.twoStopBits = c.twoStopBits;
    termios viaSettings = cookedTerminal();
    // applyLineSettings puts the line into raw mode and frames it, so the framing bits must match
    // and the raw-mode flags must also be present.
    ASSERT_TRUE(applyLineSettings(viaSettings, s));
    EXPECT_EQ(viaSettings.c_cflag & kFraming, c.expected);
    EXPECT_EQ(viaSettings.c_iflag & (INPCK | PARMRK), INPCK | PARMRK);
    EXPECT_EQ(viaSettings.c_lflag & ICANON, 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, Framing,
    ::testing::Values(FramingCase{"EightNoneOne", true, 0, false, CS8},
        FramingCase{"SevenNoneOne", false, 0, false, CS7},
        FramingCase{"EightOddOne", true, 1, false, CS8 | PARENB | PARODD},
        FramingCase{"SevenEvenOne", false, 2, false, CS7 | PARENB},
        FramingCase{"EightNoneTwo", true, 0, true, CS8 | CSTOPB},
        FramingCase{"SevenOddTwo", false, 1, true, CS7 | PARENB | PARODD | CSTOPB}),
    [](const ::testing::TestParamInfo<FramingCase> &row) { return std::string(row.param.name); });

TEST(Parity, UnknownValueIsRefusedAndChangesNothing)
{
    // 'n' is refused as well, so parity is given as a number code, not a letter.
    for (const int parity : std::initializer_list<int>{3, -1, 'n'}) {
        termios t = cookedTerminal();
        const tcflag_t before = t.c_cflag;
        EXPECT_FALSE(setParity(t, parity)) << parity;
        EXPECT_EQ(t.c_cflag, before) << parity;

        core::TransferSettings s;
        s.parity = parity;
        termios viaSettings = cookedTerminal();
        EXPECT_FALSE(applyLineSettings(viaSettings, s)) << parity;
        // With a bad parity the input flags stay as cooked, so the raw-mode input changes are not
        // made before the refusal.
        EXPECT_EQ(viaSettings.c_iflag, cookedTerminal().c_iflag) << parity;
    }
}

struct SpeedCase {
    const char *name;
    std::uint32_t baud;
    // nullopt marks a rate with no standard termios constant.
    std::optional<speed_t> expected;
};

class Speeds : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(Speeds, MapToTermiosConstantsOrAreDetectedAsOther)
{
    EXPECT_EQ(standardSpeed(GetParam().baud), GetParam().expected);
}

// 0 maps to nullopt rather than B0, since B0 asks the line to hang up.
INSTANTIATE_TEST_SUITE_P(Rates, Speeds,
    ::testing::Values(SpeedCase{"Baud50", 50, B50}, SpeedCase{"Baud300", 300, B300}, SpeedCase{"Baud1200", 1200, B1200},
        SpeedCase{"Baud9600", 9600, B9600}, SpeedCase{"Baud19200", 19200, B19200},
        SpeedCase{"Baud38400", 38400, B38400}, SpeedCase{"Baud57600", 57600, B57600},
        SpeedCase{"Baud115200", 115200, B115200}, SpeedCase{"Baud230400", 230400, B230400},
        SpeedCase{"Baud921600", 921600, B921600}, SpeedCase{"Baud4000000", 4000000, B4000000},
        SpeedCase{"Other14400", 14400, std::nullopt}, SpeedCase{"Other56000", 56000, std::nullopt},
        SpeedCase{"Other128000", 128000, std::nullopt}, SpeedCase{"Other256000", 256000, std::nullopt},
        SpeedCase{"Other12345", 12345, std::nullopt}, SpeedCase{"ZeroIsHangUpNotASpeed", 0, std::nullopt}),
    [](const ::testing::TestParamInfo<SpeedCase> &row) { return std::string(row.param.name); });

} // namespace
