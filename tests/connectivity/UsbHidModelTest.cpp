#include "connectivity/UsbHidIOError.h"
#include "connectivity/UsbHidModel.h"
#include "support/connectivity/ScriptedHidDevice.h"

#include <gtest/gtest.h>

using gantrel::connectivity::HidDevice;
using gantrel::connectivity::UsbHidIOError;
using gantrel::connectivity::UsbHidModel;
using gantrel::test::ScriptedHidDevice;

namespace {

struct UsbHidModelTest : ::testing::Test
{
    void SetUp() override
    {
        model.setReportLength(38);
        model.setReadTimeout(20);
    }
    UsbHidModel model;
    std::shared_ptr<ScriptedHidDevice> device = std::make_shared<ScriptedHidDevice>();
};

TEST_F(UsbHidModelTest, DefaultsAndDisconnectWithoutDevice)
{
    UsbHidModel fresh;
    EXPECT_EQ(fresh.getReadTimeout(), 250);
    EXPECT_EQ(fresh.getReportLength(), 0);
    EXPECT_TRUE(fresh.deviceDisconnect());
    EXPECT_THROW(fresh.deviceRead(), UsbHidIOError);
    try {
        fresh.deviceRead();
    } catch (const UsbHidIOError& e) {
        EXPECT_STREQ(e.what(), "Cannot read from USB device!");
    }
}

TEST_F(UsbHidModelTest, WritesFixedLengthReportsAndRefusesWhatDoesNotFit)
{
    ASSERT_TRUE(model.deviceConnect(device));
    EXPECT_TRUE(model.deviceWrite(QByteArray("\x01\x02\x03\x04\x05", 5)));
    ASSERT_EQ(device->writtenReports().size(), 1u);
    QByteArray expected(38, '\0');
    expected.replace(1, 5, QByteArray("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(device->writtenReports().front(), expected);

    EXPECT_TRUE(model.deviceWrite(QByteArray(37, '\x11')));  // exactly fills the report
    EXPECT_FALSE(model.deviceWrite(QByteArray(38, '\x11'))); // would lose its last byte
    EXPECT_EQ(device->writtenReports().size(), 2u);

    // A short report after a full one is padded with zeros, not with what the last one left.
    EXPECT_TRUE(model.deviceWrite(QByteArray("\x01\x02\x03\x04\x05", 5)));
    ASSERT_EQ(device->writtenReports().size(), 3u);
    EXPECT_EQ(device->writtenReports().back(), expected);

    model.setReportLength(0);
    EXPECT_FALSE(model.deviceWrite(QByteArray("\x01", 1)));
}

TEST_F(UsbHidModelTest, AFailedDeviceWriteIsReportedAsFailure)
{
    ASSERT_TRUE(model.deviceConnect(device));
    device->setWriteFails(true);
    EXPECT_FALSE(model.deviceWrite(QByteArray("\x01", 1)));
    device->close();
    device->setWriteFails(false);
    EXPECT_FALSE(model.deviceWrite(QByteArray("\x01", 1))); // handle closed by someone else
}

TEST_F(UsbHidModelTest, ReadsOneReportOrNothingOnTimeOut)
{
    ASSERT_TRUE(model.deviceConnect(device));
    EXPECT_TRUE(model.deviceRead().isEmpty());
    device->queueReport(QByteArray("\x22\x00\x01", 3));
    EXPECT_EQ(model.deviceRead(), QByteArray("\x22\x00\x01", 3));
    device->setReadFails(true);
    EXPECT_THROW(model.deviceRead(), UsbHidIOError);
}

TEST_F(UsbHidModelTest, ConnectOpensOnceAndReplacingADeviceClosesTheFirst)
{
    ASSERT_TRUE(device->open());
    ASSERT_TRUE(model.deviceConnect(device)); // already open: not opened again
    EXPECT_EQ(device->openCount(), 1);

    auto second = std::make_shared<ScriptedHidDevice>();
    ASSERT_TRUE(model.deviceConnect(second));
    EXPECT_FALSE(device->isOpen());
    EXPECT_TRUE(second->isOpen());
    EXPECT_EQ(model.device(), second);

    auto refusing = std::make_shared<ScriptedHidDevice>();
    refusing->setOpenable(false);
    EXPECT_FALSE(model.deviceConnect(refusing));
    EXPECT_EQ(model.device(), refusing); // kept, reads fail
    EXPECT_THROW(model.deviceRead(), UsbHidIOError);
    EXPECT_FALSE(model.deviceWrite(QByteArray("\x01", 1)));

    EXPECT_TRUE(model.deviceDisconnect());
    EXPECT_EQ(model.device(), nullptr);
}

TEST_F(UsbHidModelTest, RealHidDeviceWithoutHardwareFailsCleanly)
{
    auto real = std::make_shared<HidDevice>(HidDevice::Info{"/nonexistent/hid/path"});
    EXPECT_FALSE(model.deviceConnect(real));
    EXPECT_FALSE(real->isOpen());
    EXPECT_THROW(model.deviceRead(), UsbHidIOError);
    EXPECT_FALSE(model.deviceWrite(QByteArray("\x01", 1)));
}

} // namespace
