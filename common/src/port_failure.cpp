/*
 * Builds the English texts explaining why a serial port would not open or went away, choosing the
 * text by errno. describePortFailure picks the case; for EACCES and EPERM it stats the device
 * through ownershipOf and passes the result to describeNoPermission, which tailors the advice to
 * the owner, group and mode. describeLostPort words a port lost during a run.
 */
#include "zumo/port_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

namespace zumo {

namespace {

constexpr const char *kUdevHint =
    "a udev rule can give your users access (example in platform.md of the documentation)";

// Returns nullopt only when stat fails; a failed name lookup just leaves owner or group empty,
// with the numeric ids and mode still filled in.
std::optional<DeviceOwnership> ownershipOf(const std::string &device)
{
    struct stat st { };
    if (::stat(device.c_str(), &st) != 0)
        return std::nullopt;
    DeviceOwnership o;
    o.uid = st.st_uid;
    o.gid = st.st_gid;
    o.mode = st.st_mode & 07777u;
    // One buffer serves both reentrant lookups in turn; the group name is copied into o.group
    // before the user lookup reuses the buffer.
    std::vector<char> buffer(16384);
    struct group groupEntry { };
    struct group *groupFound = nullptr;
    // A return of 0 with a null result means no group has that id, so both must be checked.
    if (::getgrgid_r(st.st_gid, &groupEntry, buffer.data(), buffer.size(), &groupFound) == 0 && groupFound != nullptr)
        o.group = groupFound->gr_name;
    struct passwd userEntry { };
    struct passwd *userFound = nullptr;
    if (::getpwuid_r(st.st_uid, &userEntry, buffer.data(), buffer.size(), &userFound) == 0 && userFound != nullptr)
        o.owner = userFound->pw_name;
    return o;
}

// Four octal digits with leading zeros: 0660 gives "0660" and 0600 gives "0600".
std::string octal(unsigned mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

} // namespace

std::string describeNoPermission(const std::string &device, const DeviceOwnership *ownership)
{
    const std::string start = "no permission to use " + device;
    if (ownership == nullptr)
        return start + ": your user needs read and write access to it; " + kUdevHint;
    const DeviceOwnership &o = *ownership;
    // Both the read and the write bit are needed for group membership to help; mode 0640 fails
    // this test.
    const bool groupReadsAndWrites = (o.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Joining a group helps only when the group may use the device, and
    // joining root is never the answer.
    if (groupReadsAndWrites && o.gid != 0 && !o.group.empty() && o.group != "root")
        return start + "; it belongs to group " + o.group + ": add yourself to it (sudo usermod -aG " + o.group +
            " $USER) and log in again";
    // Unknown names fall back to ids: a nameless uid 1000 prints "user 1000", and a nameless group
    // prints just its number.
    const std::string owner = o.owner.empty() ? "user " + std::to_string(o.uid) : o.owner;
    const std::string group = o.group.empty() ? std::to_string(o.gid) : o.group;
    return start + ": it is for " + owner + " only (mode " + octal(o.mode) + ", group " + group + "); " + kUdevHint;
}

std::string describePortFailure(unsigned port, const std::string &device, int err)
{
    const std::string number = std::to_string(port);
    // Port 0 or an empty device gives the numbering hint before err is looked at.
    if (port == 0 || device.empty())
        return "port " + number + " cannot be opened; ports are numbered from 1";
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return device + " (port " + number + ") does not exist; set ZUMO_COM" + number +
            " to the terminal's device, for example a name under /dev/serial/by-id/";
    case EACCES:
    case EPERM: {
        // Ownership is read only for permission errors; when stat fails, describeNoPermission gets
        // null and gives the generic advice.
        const std::optional<DeviceOwnership> ownership = ownershipOf(device);
        return describeNoPermission(device, ownership ? &*ownership : nullptr);
    }
    case EBUSY:
    case EAGAIN: return device + " is in use by another program";
    // err 0 has no system text, so only the plain sentence is returned.
    case 0: return device + " cannot be opened";
    default: return device + " cannot be opened: " + std::strerror(err);
    }
}

std::string describeLostPort(const std::string &device)
{
    // describeLostPort("/dev/ttyUSB0") gives "/dev/ttyUSB0: the serial device disappeared: check
    // the cable or the USB adapter".
    const std::string advice = "the serial device disappeared: check the cable or the USB adapter";
    return device.empty() ? advice : device + ": " + advice;
}

} // namespace zumo
