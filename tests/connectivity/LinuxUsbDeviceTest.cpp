#include "connectivity/usb/LinuxUsbDevice.h"
#include "connectivity/usb/SystemInfo.h"

#include "support/connectivity/UmockdevTestbed.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gantrel::connectivity::usb;
using gantrel::test::UmockdevTestbed;

namespace {

const std::string kDataDir = std::string(GANTREL_TEST_SOURCE_DIR) + "/connectivity/data/";
const std::string kBus = "/sys/devices/pci0000:00/0000:00:14.0/usb1";

#define RUN_IN_TESTBED(file) \
    if (!UmockdevTestbed::active()) { \
        EXPECT_EQ(UmockdevTestbed::rerunCurrentTest(kDataDir + (file)), 0); \
        return; \
    }

std::vector<std::string> ids(const UsbDeviceList& devices)
{
    std::vector<std::string> result;
    for (const auto& d : devices)
        result.push_back(d->getUniqueDeviceId());
    return result;
}

} // namespace

TEST(LinuxUsbDeviceTest, RootHubsOnlyGiveAnEmptyList)
{
    RUN_IN_TESTBED("root-hub-only.umockdev");
    EXPECT_TRUE(SystemInfo::getConnectedUsbDevices().empty());
}

TEST(LinuxUsbDeviceTest, ListsTheTreeDepthFirstWithPortsAndNetworkInterfaces)
{
    RUN_IN_TESTBED("usb-tree.umockdev");
    const auto devices = SystemInfo::getConnectedUsbDevices();

    // Root hub excluded; siblings by name ("0c72:000c" < "Quorra HMI" < "USB2.0 Hub"), the hub
    // followed by its children A then B.
    EXPECT_EQ(ids(devices), (std::vector<std::string>{kBus + "/1-3", kBus + "/1-1", kBus + "/1-2", kBus + "/1-2/1-2.2",
                                                      kBus + "/1-2/1-2.1"}));

    const auto& unnamed = *devices[0];
    EXPECT_EQ(unnamed.getName(), "0c72:000c");
    EXPECT_EQ(unnamed.getVendorId(), 0x0C72);
    EXPECT_EQ(unnamed.getProductId(), 0x000C);
    EXPECT_EQ(unnamed.getVendor(), "");
    EXPECT_EQ(unnamed.getSerialNumber(), "");
    ASSERT_EQ(unnamed.getNetworkOverUsbDevices().size(), 1u);
    EXPECT_EQ(unnamed.getNetworkOverUsbDevices()[0].getName(), "can1");

    const auto& hmi = *devices[1];
    EXPECT_EQ(hmi.getName(), "Quorra HMI");
    EXPECT_EQ(hmi.getVendor(), "Nordic Semiconductor");
    EXPECT_EQ(hmi.getSerialNumber(), "HMI0001");
    ASSERT_EQ(hmi.getVirtualComPorts().size(), 1u);
    EXPECT_EQ(hmi.getVirtualComPorts()[0].getName(), "ttyACM0");

    const auto& hub = *devices[2];
    EXPECT_EQ(hub.getConnectedDevices().size(), 2u);
    EXPECT_EQ(hub.toString(), " USB2.0 Hub\n |-- A\n |-- B (Kvaser AB) [s/n: K-77]");

    const auto& twoPorts = *devices[3];
    ASSERT_EQ(twoPorts.getVirtualComPorts().size(), 2u);
    EXPECT_EQ(twoPorts.getVirtualComPorts()[0].getName(), "ttyUSB0");
    EXPECT_EQ(twoPorts.getVirtualComPorts()[1].getName(), "ttyUSB1");

    const auto& kvaser = *devices[4];
    EXPECT_EQ(kvaser.getVendorId(), 0x0BFD);
    EXPECT_EQ(kvaser.getProductId(), 0x0114);
    ASSERT_EQ(kvaser.getNetworkOverUsbDevices().size(), 1u);
    EXPECT_EQ(kvaser.getNetworkOverUsbDevices()[0].getName(), "can0");

    // ttyS0 and eth0 are not below a USB interface: they appear nowhere.
    for (const auto& d : devices) {
        for (const auto& p : d->getVirtualComPorts())
            EXPECT_NE(p.getName(), "ttyS0");
        for (const auto& n : d->getNetworkOverUsbDevices())
            EXPECT_NE(n.getName(), "eth0");
    }
}

TEST(LinuxUsbDeviceTest, EachCallGivesNewObjectsAndSeesUnpluggedDevicesGone)
{
    RUN_IN_TESTBED("usb-tree.umockdev");
    const auto first = SystemInfo::getConnectedUsbDevices();
    const auto second = SystemInfo::getConnectedUsbDevices();
    ASSERT_EQ(ids(first), ids(second));
    EXPECT_NE(first[0].get(), second[0].get());

    UmockdevTestbed::unplug("/devices/pci0000:00/0000:00:14.0/usb1/1-1");
    const auto ids3 = ids(SystemInfo::getConnectedUsbDevices());
    EXPECT_EQ(std::count(ids3.begin(), ids3.end(), kBus + "/1-1"), 0);
    EXPECT_EQ(ids3.size(), 4u);
}

TEST(LinuxUsbDeviceTest, TreeOfRecordedTablesTakesParentIdsAndSkipsUnreadableIds)
{
    LinuxUsbDevice::Tables tables;
    tables.vendorIds["/r/1"] = "0c72";
    tables.productIds["/r/1"] = "000c";
    tables.children["/r/1"] = {"/r/1/a", "/r/1/bad"};
    tables.productNames["/r/1/a"] = "child without ids";
    tables.vendorIds["/r/1/bad"] = "zz12";
    tables.productIds["/r/1/bad"] = "0001";
    tables.children["/r/1/bad"] = {"/r/1/bad/x"};
    tables.vendorIds["/r/1/bad/x"] = "1915";
    tables.productIds["/r/1/bad/x"] = "1328";

    const auto built = LinuxUsbDevice::getDeviceAndChildren("/r/1", "0000", "0000", tables);
    ASSERT_EQ(built.size(), 1u);
    const auto& children = built[0]->getConnectedDevices();
    // The unreadable device is dropped; its child takes its place beside "child without ids".
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->getName(), "1915:1328");
    EXPECT_EQ(children[1]->getName(), "child without ids");
    EXPECT_EQ(children[1]->getVendorId(), 0x0C72);
    EXPECT_EQ(children[1]->getProductId(), 0x000C);
}
