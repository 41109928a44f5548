#include "zumo/port_failure.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace zumo {

namespace {

// The name of the group owning `device`, or "" when it cannot be told.
std::string groupOf(const std::string &device)
{
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return {};
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group *found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->gr_name;
}

} // namespace

std::string describePortFailure(unsigned port, const std::string &device, int err)
{
    const std::string number = std::to_string(port);
    if (port == 0 || device.empty())
        return "port " + number + " cannot be opened; ports are numbered from 1";
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return device + " (port " + number + ") does not exist; set ZUMO_COM" + number +
               " to the terminal's device, for example a name under /dev/serial/by-id/";
    case EACCES:
    case EPERM: {
        std::string group = groupOf(device);
        if (group.empty())
            group = "the device's group";
        return "no permission to use " + device + "; it belongs to group " + group + ": add yourself to it (sudo usermod -aG " +
               group + " $USER) and log in again";
    }
    case EBUSY:
    case EAGAIN:
        return device + " is in use by another program";
    case 0:
        return device + " cannot be opened";
    default:
        return device + " cannot be opened: " + std::strerror(err);
    }
}

std::string describeLostPort(const std::string &device)
{
    const std::string advice = "the serial device disappeared: check the cable or the USB adapter";
    return device.empty() ? advice : device + ": " + advice;
}

} // namespace zumo
