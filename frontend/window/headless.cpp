#include "headless.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace dalvex {
namespace {

bool setAndNotEmpty(const char *name) { return !qEnvironmentVariableIsEmpty(name); }

} // namespace

bool drawsOffscreen(const StartConditions &conditions)
{
    return (conditions.batch || conditions.commandLineRun) && !conditions.display && !conditions.platformChosen;
}

void chooseOffscreenWhenHeadless(bool commandLineRun)
{
    StartConditions conditions;
    conditions.batch = qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1");
    conditions.commandLineRun = commandLineRun;
    conditions.display = setAndNotEmpty("DISPLAY") || setAndNotEmpty("WAYLAND_DISPLAY");
    conditions.platformChosen = setAndNotEmpty("QT_QPA_PLATFORM");
    if (drawsOffscreen(conditions))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

} // namespace dalvex
