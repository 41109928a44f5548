// Why a port would not open: each errno the open can give, in words.
#include "zumo/port_failure.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zumo {
namespace {

// Port number, device path, errno from the open, and the message expected for that combination.
struct FailureCase {
    const char *name;
    unsigned port;
    std::string device;
    int err;
    std::string text;
};

void PrintTo(const FailureCase &row, std::ostream *os) { *os << row.name; }

class PortFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(PortFailure, SaysWhy)
{
    const FailureCase &row = GetParam();
    EXPECT_EQ(describePortFailure(row.port, row.device, row.err), row.text);
}

// ENOENT and ENOTDIR give the same text, with the environment variable named after the port
// number: port 12 gives ZUMO_COM12. EAGAIN and EBUSY both read as in use by another program.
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
    {"device_not_statable", 2, "/nonexistent/tty", EACCES,
        "no permission to use /nonexistent/tty: your user needs read and write access to it; a udev rule can give "
        "your users access (example in platform.md of the documentation)"},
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

class LostPort : public ::testing::TestWithParam<LostCase> { };

TEST_P(LostPort, NamesTheDeviceAndWhereToLook) { EXPECT_EQ(describeLostPort(GetParam().device), GetParam().text); }

// An empty device drops the device-name prefix and keeps the rest of the message.
INSTANTIATE_TEST_SUITE_P(Table, LostPort,
    ::testing::Values(LostCase{"usb_adapter", "/dev/ttyUSB0",
                          "/dev/ttyUSB0: the serial device disappeared: check the cable or the USB adapter"},
        LostCase{"device_unknown", "", "the serial device disappeared: check the cable or the USB adapter"}),
    [](const auto &row) { return std::string(row.param.name); });

// The permission hint names a group only when joining it helps: the group
// may read and write the device, and it is not root.
struct OwnershipCase {
    const char *name;
    // Rows give the owner id, group id, mode, owner name and group name, in that order, as the
    // expected texts show.
    DeviceOwnership ownership;
    std::string text; // after "no permission to use /dev/ttyUSB0"
};

void PrintTo(const OwnershipCase &row, std::ostream *os) { *os << row.name; }

class NoPermission : public ::testing::TestWithParam<OwnershipCase> { };

TEST_P(NoPermission, AdvisesOnlyWhatHelps)
{
    const OwnershipCase &row = GetParam();
    EXPECT_EQ(describeNoPermission("/dev/ttyUSB0", &row.ownership), "no permission to use /dev/ttyUSB0" + row.text);
}

// Hint that ends every message which does not advise joining a group.
const std::string kUdev = "a udev rule can give your users access (example in platform.md of the documentation)";

// Only dialout_rw gets the group advice: group 20 is not root, and mode 0660 gives the group read
// and write. Group root with 0660 is still root only. 0640 lacks group write, and 0620 lacks group
// read. A missing name falls back to the number, as in group 4242 and user 4242.
const OwnershipCase kOwnershipCases[] = {
    {"dialout_rw", {0, 20, 0660, "root", "dialout"},
        "; it belongs to group dialout: add yourself to it (sudo usermod -aG dialout $USER) and log in again"},
    {"root_only_0600", {0, 0, 0600, "root", "root"}, ": it is for root only (mode 0600, group root); " + kUdev},
    {"root_group_rw_never_advised", {0, 0, 0660, "root", "root"},
        ": it is for root only (mode 0660, group root); " + kUdev},
    {"group_read_only", {0, 20, 0640, "root", "dialout"}, ": it is for root only (mode 0640, group dialout); " + kUdev},
    {"group_write_only", {0, 20, 0620, "root", "tty"}, ": it is for root only (mode 0620, group tty); " + kUdev},
    {"other_owner_no_group_rights", {1000, 1000, 0600, "anna", "anna"},
        ": it is for anna only (mode 0600, group anna); " + kUdev},
    {"group_without_name", {0, 4242, 0660, "root", ""}, ": it is for root only (mode 0660, group 4242); " + kUdev},
    {"owner_without_name", {4242, 0, 0600, "", "root"}, ": it is for user 4242 only (mode 0600, group root); " + kUdev},
};

INSTANTIATE_TEST_SUITE_P(Modes, NoPermission, ::testing::ValuesIn(kOwnershipCases),
    [](const auto &row) { return std::string(row.param.name); });

// describePortFailure reads the node's real owner, group and mode.
TEST(PortFailureGroup, ReadsTheNodesOwnership)
{
    test::TempDir dir;
    const std::string device = dir.write("tty", "");
    // A group other than root owns the node: the test's own, or as root a
    // system group it may hand the node to.
    gid_t gid = ::getegid();
    // As root that group would be root, which never gets advice, so the node is handed to dialout,
    // or else to group 1.
    if (gid == 0) {
        const struct group *system = ::getgrnam("dialout");
        if (system == nullptr)
            system = ::getgrgid(1);
        // A uid of −1 leaves the owner unchanged while chown sets only the group.
        if (system == nullptr || ::chown(device.c_str(), static_cast<uid_t>(-1), system->gr_gid) != 0)
            GTEST_SKIP() << "no group other than root to own the node";
        gid = system->gr_gid;
    }
    const struct group *own = ::getgrgid(gid);
    // The expected text needs the group's name, so a nameless group skips the test.
    if (own == nullptr)
        GTEST_SKIP() << "the node's group has no name";
    const std::string group = own->gr_name;
    // 0660 gives the group read and write, which is the condition for naming it.
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    EXPECT_EQ(describePortFailure(4, device, EACCES),
        "no permission to use " + device + "; it belongs to group " + group +
            ": add yourself to it (sudo usermod -aG " + group + " $USER) and log in again");
}

TEST(PortFailureGroup, RootOwnedNodeIsForRootOnly)
{
    // Only root can make root the owner of the node.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own a node as root";
    test::TempDir dir;
    const std::string device = dir.write("tty", "");
    ASSERT_EQ(::chown(device.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
    // With owner and group both root and mode 0600, no group advice is given.
    EXPECT_EQ(describePortFailure(4, device, EACCES),
        "no permission to use " + device + ": it is for root only (mode 0600, group root); " + kUdev);
}

} // namespace
} // namespace zumo
