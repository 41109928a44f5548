// Placeholder until the wake-up line lands.
#include "wake_line.h"

#include <QSerialPort>

namespace dalvex {
WakeLine::WakeLine() = default;
WakeLine::~WakeLine() = default;
bool WakeLine::open() { return false; }
void WakeLine::close() {}
bool WakeLine::isOpen() const { return false; }
bool WakeLine::write(const QString &) { return false; }
QString WakeLine::readAll() { return {}; }
} // namespace dalvex
