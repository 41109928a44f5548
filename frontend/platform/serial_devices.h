// The machine's serial devices, for the port control: what Qt's port
// enumeration finds, each under its stable /dev/serial/by-id name when one
// points to it (ttyUSB and ttyACM numbers change with the plugging order).
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace dalvex {

// `devices` (system locations such as /dev/ttyUSB0) with each one that a
// link of `stableLinks` ({link, the device it resolves to}) points to
// replaced by that link; the order kept, duplicates dropped.
QStringList preferStableNames(const QStringList &devices, const std::vector<std::pair<QString, QString>> &stableLinks);

// The serial devices present now, stable names first where they exist.
QStringList serialDevices();

} // namespace dalvex
