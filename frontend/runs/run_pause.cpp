/*
 * Sleeps `count` times for `eachMs`, handling the window's events after each sleep.
 */
#include "run_pause.h"

#include <QThread>

namespace dalvex {

void pauseWithEvents(RunHost &host, int count, int eachMs)
{
    for (int i = 0; i < count; ++i) {
        QThread::msleep(static_cast<unsigned long>(eachMs));
        host.processEvents();
    }
}

} // namespace dalvex
