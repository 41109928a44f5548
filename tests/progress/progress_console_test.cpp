// The headless view inside a console Qt program (a QCoreApplication, no
// widgets): no window, but the caller's own events still move at every pump.
#include "progress_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

namespace zumo::progress {
namespace {

TEST(ConsoleQt, PumpServesTheCallersEvents)
{
    int argc = 1;
    char name[] = "progress_console_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    core::TransferSettings settings;
    settings.windowKind = 2;
    std::atomic<std::uint8_t> abortCode{0};
    int result = -1;
    auto view = createProgressView(settings, abortCode, nullptr, result);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(result, 0);

    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    view->pump();
    EXPECT_TRUE(ran);
    EXPECT_EQ(abortCode.load(), 0);
}

} // namespace
} // namespace zumo::progress
