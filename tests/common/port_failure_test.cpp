// Why a port would not open: each errno the open can give, in words.
#include "zumo/port_failure.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>

namespace zumo {
namespace {

struct FailureCase {
    const char *name;
    unsigned port;
    std::string device;
    int err;
    std::string text;
};

void PrintTo(const FailureCase &row, std::ostream *os) { *os << row.name; }

class PortFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PortFailure, SaysWhy)
{
    const FailureCase &row = GetParam();
    EXPECT_EQ(describePortFailure(row.port, row.device, row.err), row.text);
}

const FailureCase kFailureCases[] = {
    {"port_zero", 0, "", 0, "port 0 cannot be opened; ports are numbered from 1"},
    {"missing_device", 3, "/dev/ttyS2", ENOENT,
     "/dev/ttyS2 (port 3) does not exist; set ZUMO_COM3 to the terminal's device, for example a name under "
     "/dev/serial/by-id/"},
    {"missing_directory", 12, "/dev/none/x", ENOTDIR,
     "/dev/none/x (port 12) does not exist; set ZUMO_COM12 to the terminal's device, for example a name under "
     "/dev/serial/by-id/"},
    {"held_by_a_lock", 1, "/dev/ttyUSB0", EAGAIN, "/dev/ttyUSB0 is in use by another program"},
    {"held_exclusively", 1, "/dev/ttyUSB0", EBUSY, "/dev/ttyUSB0 is in use by another program"},
    {"unknown_device_group", 2, "/nonexistent/tty", EACCES,
     "no permission to use /nonexistent/tty; it belongs to group the device's group: add yourself to it "
     "(sudo usermod -aG the device's group $USER) and log in again"},
    {"other_error", 1, "/dev/ttyS0", EIO, std::string("/dev/ttyS0 cannot be opened: ") + std::strerror(EIO)},
    {"no_error_known", 1, "/dev/ttyS0", 0, "/dev/ttyS0 cannot be opened"},
};

INSTANTIATE_TEST_SUITE_P(Table, PortFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto &row) { return std::string(row.param.name); });

struct LostCase {
    const char *name;
    std::string device;
    std::string text;
};

void PrintTo(const LostCase &row, std::ostream *os) { *os << row.name; }

class LostPort : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostPort, NamesTheDeviceAndWhereToLook)
{
    EXPECT_EQ(describeLostPort(GetParam().device), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostPort,
    ::testing::Values(LostCase{"usb_adapter", "/dev/ttyUSB0",
                               "/dev/ttyUSB0: the serial device disappeared: check the cable or the USB adapter"},
                      LostCase{"device_unknown", "", "the serial device disappeared: check the cable or the USB adapter"}),
    [](const auto &row) { return std::string(row.param.name); });

// The permission hint names the group that owns the device node.
TEST(PortFailureGroup, NamesTheOwningGroup)
{
    test::TempDir dir;
    const std::string device = dir.write("tty", "");
    const struct group *own = ::getgrgid(::getegid());
    if (own == nullptr)
        GTEST_SKIP() << "the test's own group has no name";
    const std::string group = own->gr_name;
    EXPECT_EQ(describePortFailure(4, device, EACCES),
              "no permission to use " + device + "; it belongs to group " + group + ": add yourself to it (sudo usermod -aG " +
                  group + " $USER) and log in again");
}

} // namespace
} // namespace zumo
