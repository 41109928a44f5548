#include "run_pause.h"

#include <QThread>

namespace dalvex {

void pauseWithEvents(RunHost &host, Pause pause)
{
    for (int i = 0; i < pause.count; ++i) {
        QThread::msleep(static_cast<unsigned long>(pause.eachMs));
        host.processEvents();
    }
}

} // namespace dalvex
