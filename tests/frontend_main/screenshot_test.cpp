// Pictures of the main window in both languages on a real X server, for a
// person to look at (build/screenshots/, copied into the documentation by
// scripts/screenshots.sh). Runs itself again under xvfb-run; skipped where
// xvfb-run is missing.
#include "child_process.h"
#include "form_fixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardPaths>

#include <chrono>

namespace dalvex::test {
namespace {

constexpr std::chrono::seconds kChildLimit{60};

// The pictures go into the documentation: they show a program directory an
// operator would have, not the test's temporary one.
constexpr char kShownProgramDir[] = "/home/operator/Dalvex/";
constexpr char kShownDevice[] = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0";

using ScreenshotTest = FormTest;

TEST_F(ScreenshotTest, MainWindowInBothLanguages)
{
    if (qEnvironmentVariable("ZUMO_SCREENSHOT_CHILD") != QLatin1String("1")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "xvfb-run is not installed";
        const zumo::test::ChildResult child = zumo::test::runChild(
            {.argv = {xvfb.toStdString(), "-a", QCoreApplication::applicationFilePath().toStdString(),
                 "--gtest_filter=ScreenshotTest.MainWindowInBothLanguages"},
                .environment = zumo::test::ChildEnvironment::inherited()
                                   .set("ZUMO_SCREENSHOT_CHILD", "1")
                                   .set("QT_QPA_PLATFORM", "xcb"),
                .out = zumo::test::ChildStream::Inherit,
                .err = zumo::test::ChildStream::Inherit},
            kChildLimit);
        ASSERT_FALSE(child.exitCode == -1) << "xvfb-run did not end";
        EXPECT_EQ(child.exitCode, 0);
        for (const char *name : {"FormMain-sl.png", "FormMain-hr.png"})
            EXPECT_FALSE(QPixmap(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name)).isNull()) << name;
        return;
    }

    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    ASSERT_EQ(form.lblProgPath->text(), programDir());
    form.lblProgPath->setText(QLatin1String(kShownProgramDir));
    form.ComboDevice->setEditText(QLatin1String(kShownDevice));
    form.ComboDevice->lineEdit()->setCursorPosition(0);
    QCoreApplication::processEvents();
    const QPixmap slovenian = form.grab();
    form.mnuCRO->trigger();
    QCoreApplication::processEvents();
    const QPixmap croatian = form.grab();
    ASSERT_FALSE(slovenian.isNull());
    EXPECT_EQ(slovenian.size(), croatian.size());
    EXPECT_TRUE(slovenian.save(QStringLiteral(SCREENSHOT_DIR "/FormMain-sl.png")));
    EXPECT_TRUE(croatian.save(QStringLiteral(SCREENSHOT_DIR "/FormMain-hr.png")));
}

} // namespace
} // namespace dalvex::test
