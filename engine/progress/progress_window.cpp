#include "progress_window.h"

#include "headless_view.h"
#include "qt_progress_window.h"

#include <QApplication>
#include <QThread>

#include <exception>

namespace zumo::progress {

std::unique_ptr<ProgressView> createProgressView(const engine::TransferSettings &settings,
                                                 std::atomic<std::uint8_t> &abortCode,
                                                 void *owner, int &result)
{
    result = 0;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app == nullptr)
        return std::make_unique<HeadlessView>(settings.windowKind, abortCode);

    // Widgets live on the application's thread only; a window asked for
    // from any other thread cannot be made.
    const bool wantsWindow = settings.windowKind != 0;
    if (wantsWindow && app->thread() != QThread::currentThread()) {
        result = kWindowFailed;
        return nullptr;
    }
    try {
        return makeQtProgressView(settings, abortCode, static_cast<QWidget *>(owner));
    } catch (const std::exception &) {
        result = kWindowFailed;
        return nullptr;
    }
}

} // namespace zumo::progress
