// The run's port on Linux: the termios link and the dlopen'ed adapter.
#include "run_port.h"

#include "ir_adapter.h"
#include "termios_link.h"

#include "zumo/port_failure.h"

namespace zumo::port {

int openRunPort(const core::TransferSettings &settings, RunPort &out)
{
    std::unique_ptr<TermiosLink> link;
    const int code = openPort(settings, link, &out.openError);
    // Filled in even after a failed open, so describeOpenFailure can name the device; empty for
    // port 0.
    out.device = devicePathForPort(settings.portNumber);
    out.link = std::move(link);
    return code;
}

std::string describeOpenFailure(const core::TransferSettings &settings, const RunPort &port)
{
    return describePortFailure(settings.portNumber, port.device, port.openError);
}

int initRunInfrared(const std::string &library, RunPort &port)
{
    // The cast holds because openRunPort stores a TermiosLink. The port must be open: an empty
    // link would be dereferenced.
    return initInfraredAdapter(library, static_cast<TermiosLink &>(*port.link).fd());
}

} // namespace zumo::port
