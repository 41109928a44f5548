// Infrared adapter set-up: loads the adapter library named by option I
// (a name with "/" is a path, else the system search), calls its
// `extern "C" int InitIrDevice(int fd)` with the open port's descriptor and
// unloads it again. Returns 0; 81 when the library cannot be loaded or lacks
// the entry; 82 when the entry returns -2 (speed not supported); 80 for any
// other non-zero answer.
#pragma once

#include <string>

namespace zumo::port {

int initInfraredAdapter(const std::string &library, int fd);

} // namespace zumo::port
