// The serial port of one run, opened by the platform's own link.
//
//   openRunPort()       opens and configures port n of the run's settings:
//                       0, 75 or 9. `out.device` names what port n means
//                       here (a device path, or "COMn"), `out.openError` the
//                       system's error number of a failed open (else 0).
//   initRunInfrared()   lets the adapter library of option I set the adapter
//                       up on the open port: 0, 80, 81 or 82.
// A link that loses its device says so through Link::portLost(); the
// protocol then ends the run with Er_PORTLOST at its next wait.
#pragma once

#include "link.h"
#include "settings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zumo::port {

struct RunPort {
    std::unique_ptr<core::Link> link;
    std::string device;
    int openError = 0;
};

int openRunPort(const core::TransferSettings &settings, RunPort &out);
int initRunInfrared(const std::string &library, RunPort &port);

// Why port n of the run would not open, naming the device: the reason the
// run report carries after a 75.
std::string describeOpenFailure(const core::TransferSettings &settings, const RunPort &port);

} // namespace zumo::port
