/*
 * Picks and builds the progress view of one run: headless when the process has no QApplication,
 * otherwise whatever makeQtProgressView builds. Any failure becomes a null view with Er_GENERAL in
 * result, and a view that is built gets one update of 0 and 0 before it is returned.
 */
#include "progress_window.h"

#include "headless_view.h"
#include "qt_progress_window.h"
#include "zumo/result_codes.h"

#include <QApplication>
#include <QThread>

#include <exception>

namespace zumo::progress {
namespace {

std::unique_ptr<core::ProgressView> makeView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, void *owner)
{
    // qobject_cast fails for a plain QCoreApplication, so a console Qt program also gets the
    // headless view.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app == nullptr)
        return std::make_unique<HeadlessView>(settings.windowKind, abortCode);
    // Widgets live on the application's thread only; a window asked for from
    // any other thread cannot be made.
    if (settings.windowKind != 0 && app->thread() != QThread::currentThread())
        return nullptr;
    try {
        // An unknown window kind arrives here as an exception and leaves as a null view.
        return makeQtProgressView(settings, abortCode, static_cast<QWidget *>(owner));
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

std::unique_ptr<core::ProgressView> createProgressView(
    const core::TransferSettings &settings, std::atomic<std::uint8_t> &abortCode, void *owner, int &result)
{
    std::unique_ptr<core::ProgressView> view = makeView(settings, abortCode, owner);
    if (view == nullptr) {
        result = Er_GENERAL;
        return nullptr;
    }
    result = 0;
    view->updateProgress(0, 0);
    return view;
}

} // namespace zumo::progress
