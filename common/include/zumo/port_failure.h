// Why a serial port would not open, in English, for people at a shell or
// reading a log. One or more lines joined by "\n", no trailing newline and
// no program prefix.
//
//   port 0                 ports are numbered from 1
//   ENOENT, ENOTDIR        the device does not exist: set ZUMO_COM<n>, for
//                          example to a name under /dev/serial/by-id/
//   EACCES, EPERM          no permission: the device's group and the usermod
//                          remedy
//   EBUSY, EAGAIN          in use by another program
//   anything else          the system's text for `err`
#pragma once

#include <string>

namespace zumo {

std::string describePortFailure(unsigned port, const std::string &device, int err);

// What to tell when the port went away during a run (result 56): the
// device named when known, and where to look.
std::string describeLostPort(const std::string &device);

} // namespace zumo
