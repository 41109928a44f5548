/*
 * Lists the serial ports that Qt's enumeration finds and puts each one under its /dev/serial/by-id
 * link when one resolves to it, keeping the enumeration order.
 */
#include "serial_devices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <map>
#include <set>

namespace dalvex {

QStringList preferStableNames(const QStringList &devices, const std::vector<std::pair<QString, QString>> &stableLinks)
{
    std::map<QString, QString> stableOf;
    for (const auto &[link, target] : stableLinks)
        stableOf.emplace(target, link); // the first link of a device is kept
    QStringList named;
    std::set<QString> seen;
    for (const QString &device : devices) {
        const auto stable = stableOf.find(device);
        const QString name = stable == stableOf.end() ? device : stable->second;
        // Two devices can end up under the same name, or the enumeration can repeat one; only the
        // first occurrence is kept.
        if (seen.insert(name).second)
            named << name;
    }
    return named;
}

QStringList serialDevices()
{
    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    std::vector<std::pair<QString, QString>> links;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // Entries come sorted by name, so when two links point at one device, the first in that order
    // wins. System is included because the links resolve to device files.
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        links.emplace_back(link.absoluteFilePath(), link.canonicalFilePath());
    return preferStableNames(devices, links);
}

} // namespace dalvex
