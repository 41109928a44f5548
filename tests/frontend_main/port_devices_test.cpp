// Ports in the window: the device control lists serial devices under their
// stable names, stores a device per COM number in the settings file, and
// ZUMO_COM<n> of the environment still wins.
#include "form_fixture.h"
#include "port_devices.h"
#include "serial_devices.h"

#include <QComboBox>
#include <QRadioButton>

namespace dalvex::test {
namespace {

// links pairs a stable path with the kernel device it leads to.
struct StableCase {
    const char *name;
    QStringList devices;
    std::vector<std::pair<QString, QString>> links;
    QStringList expected;
};

// A listed device with a link is shown under the link's path, and the order stays. In
// usb_adapter_by_id, ttyS0 has no link and stays, ttyUSB0 becomes ftdi and ttyACM0 becomes acm. A
// link to an unlisted device is ignored, the first link of a device wins, and duplicates are
// dropped.
TEST(SerialDevices, StableNamesReplaceTheKernelsNumbers)
{
    const QString ftdi = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    const QString acm = QStringLiteral("/dev/serial/by-id/usb-Norvi_Cradle_9-if00");
    const StableCase cases[] = {
        {"no_links", {"/dev/ttyS0", "/dev/ttyUSB0"}, {}, {"/dev/ttyS0", "/dev/ttyUSB0"}},
        {"usb_adapter_by_id", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"},
            {{ftdi, "/dev/ttyUSB0"}, {acm, "/dev/ttyACM0"}}, {"/dev/ttyS0", ftdi, acm}},
        {"link_to_a_device_not_listed", {"/dev/ttyS0"}, {{ftdi, "/dev/ttyUSB3"}}, {"/dev/ttyS0"}},
        {"first_link_of_a_device_kept", {"/dev/ttyUSB0"},
            {{ftdi, "/dev/ttyUSB0"}, {QStringLiteral("/dev/serial/by-id/other"), "/dev/ttyUSB0"}}, {ftdi}},
        {"duplicates_dropped", {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {{ftdi, "/dev/ttyUSB0"}}, {ftdi}},
    };
    for (const StableCase &c : cases)
        EXPECT_EQ(preferStableNames(c.devices, c.links), c.expected) << c.name;
}

class PortDeviceTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // setEnv records the current values so they are put back after the test.
        for (const char *name : {"ZUMO_COM3", "ZUMO_COM4", "ZUMO_COM5"})
            setEnv(name, std::nullopt); // the window sets them; put back after the test
    }
    static QString combo(ProbeForm &form) { return form.ComboDevice->currentText(); }
};

TEST_F(PortDeviceTest, StoredDeviceReachesTheEngineAndTheControl)
{
    // sLEFT chooses the COM number and sCOMDEV3 the device stored for COM3.
    store({{"sLEFT", "3"}, {"sCOMDEV3", "/dev/serial/by-id/usb-adapter"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    // Loading exports the stored device as ZUMO_COM3.
    EXPECT_EQ(qEnvironmentVariable("ZUMO_COM3"), QStringLiteral("/dev/serial/by-id/usb-adapter"));
    EXPECT_EQ(combo(form), QStringLiteral("/dev/serial/by-id/usb-adapter"));
    EXPECT_TRUE(form.ComboDevice->isEnabled());

    // Another number shows its own device: the default one here.
    form.OptCom[4]->click();
    // COM4 has no stored device, so the control shows the default.
    EXPECT_EQ(combo(form), QStringLiteral("/dev/ttyS4"));
}

TEST_F(PortDeviceTest, EnvironmentWinsOverTheStoredDevice)
{
    // The variable is set before the window loads. It is not overwritten, the control is disabled,
    // and its tool tip names the variable.
    setEnv("ZUMO_COM4", "/dev/ttyUSB7");
    store({{"sLEFT", "4"}, {"sCOMDEV4", "/dev/serial/by-id/usb-adapter"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_EQ(qEnvironmentVariable("ZUMO_COM4"), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(combo(form), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_FALSE(form.ComboDevice->isEnabled());
    EXPECT_EQ(form.ComboDevice->toolTip(), QStringLiteral("ZUMO_COM4"));
}

TEST_F(PortDeviceTest, ChoosingADeviceStoresItAndTheDefaultClearsIt)
{
    store({{"sLEFT", "5"}});
    ProbeForm form;
    ASSERT_EQ(load(form), -1);
    EXPECT_EQ(combo(form), QStringLiteral("/dev/ttyS4"));

    // The text is set and then the activation signal is sent, as if the user had picked the
    // device.
    form.ComboDevice->setEditText(QStringLiteral("/dev/ttyACM0"));
    emit form.ComboDevice->textActivated(QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(stored("sCOMDEV5"), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(qEnvironmentVariable("ZUMO_COM5"), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(combo(form), QStringLiteral("/dev/ttyACM0"));

    // Picking the default clears the stored key and removes the variable.
    emit form.ComboDevice->textActivated(QStringLiteral("/dev/ttyS4"));
    EXPECT_EQ(stored("sCOMDEV5"), QString());
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("ZUMO_COM5"));
    EXPECT_EQ(combo(form), QStringLiteral("/dev/ttyS4"));
}

} // namespace
} // namespace dalvex::test
