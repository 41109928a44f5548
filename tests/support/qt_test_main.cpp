// Test main for the windowed views: the QApplication exists before any test
// and lives until the last has run.
#include "scoped_env.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <optional>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs outside CTest's environment; never need a display.
    std::optional<zumo::test::ScopedEnv> platform;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        platform.emplace("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
