/*
 * Decides at start-up whether the program runs as usual, runs unattended off screen, or stops for
 * lack of a display. It reads DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM to decide. startModeFor
 * holds the rule alone. chooseStartMode reads the environment, applies the rule, and for batch
 * runs installs a handler that drops two known Qt warnings and passes every other message to the
 * handler it replaced.
 */
#include "headless.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace dalvex {
namespace {

bool setAndNotEmpty(const char *name) { return !qEnvironmentVariableIsEmpty(name); }

// Platforms that show windows only on a display named by the environment.
bool needsDisplayVariable(const std::string &platform)
{
    // rfind at position 0 is a prefix test, so "xcb" and "wayland-egl" both count. An empty
    // platform counts as needing a display too.
    return platform.empty() || platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0;
}

QtMessageHandler g_qtHandler = nullptr;

void withoutQtNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isQtNoise(message))
        return;
    if (g_qtHandler != nullptr)
        g_qtHandler(type, context, message);
}

} // namespace

bool isQtNoise(const QString &message)
{
    return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        message.contains(QLatin1String("does not support propagateSizeHints()"));
}

const char kNeedsDisplayLine[] =
    "Dalvex: no display (DISPLAY or WAYLAND_DISPLAY) for the window; give a list file to run unattended "
    "(Dalvex --help)\n";

StartMode startModeFor(const StartConditions &conditions)
{
    // Example: with DISPLAY empty and platform "offscreen", the platform needs no display, so the
    // mode is AsUsual. With no platform set, the same start gives Unattended with items and
    // NeedsDisplay without them.
    if (conditions.display || !needsDisplayVariable(conditions.platform))
        return StartMode::AsUsual;
    return conditions.commandLineRun ? StartMode::Unattended : StartMode::NeedsDisplay;
}

StartMode chooseStartMode(bool commandLineRun)
{
    StartConditions conditions;
    conditions.commandLineRun = commandLineRun;
    conditions.display = setAndNotEmpty("DISPLAY") || setAndNotEmpty("WAYLAND_DISPLAY");
    conditions.platform = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed().toStdString();
    const StartMode mode = startModeFor(conditions);
    if (mode == StartMode::Unattended) {
        // These are set before the QApplication exists, so Qt starts on the offscreen platform.
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        qputenv("DALVEX_BATCH", QByteArrayLiteral("1"));
    }
    // The filter also goes on when the user set DALVEX_BATCH=1 while a display is present.
    if (mode == StartMode::Unattended || qEnvironmentVariable("DALVEX_BATCH") == QLatin1String("1"))
        g_qtHandler = qInstallMessageHandler(withoutQtNoise);
    return mode;
}

} // namespace dalvex
