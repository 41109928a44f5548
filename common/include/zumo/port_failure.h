// Why a serial port would not open, in English, for people at a shell or
// reading a log. One or more lines joined by "\n", no trailing newline and
// no program prefix.
//
//   port 0                 ports are numbered from 1
//   ENOENT, ENOTDIR        the device does not exist: set ZUMO_COM<n>, for
//                          example to a name under /dev/serial/by-id/
//   EACCES, EPERM          no permission: when the device's group may read
//                          and write it and is not root, that group and the
//                          usermod remedy; else who may use it and a pointer
//                          to the udev rule example (never "join root")
//   EBUSY, EAGAIN          in use by another program
//   anything else          the system's text for `err`
#pragma once

#include <string>

namespace zumo {

std::string describePortFailure(unsigned port, const std::string &device, int err);

// Who owns a device node, as stat and the user and group databases tell.
struct DeviceOwnership {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0; // permission bits
    std::string owner; // "" when the user has no name
    std::string group; // "" when the group has no name
};

// The EACCES/EPERM advice for `device`; `ownership` null when it is unknown.
std::string describeNoPermission(const std::string &device, const DeviceOwnership *ownership);

// What to tell when the port went away during a run (result 56): the
// device named when known, and where to look.
std::string describeLostPort(const std::string &device);

} // namespace zumo
