// The serial relay in front of a real serial device on a pseudo-terminal: it takes over the
// device's observers, passes data to them or to the owner by relay mode, and drops local writes
// in relay mode while the owner's still reach the device.
#include "connectivity/remote/ParasiteSerialDevice.h"

#include "support/connectivity/PtyPair.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;
using gantrel::connectivity::CANMessage;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::SerialDeviceObserver;
using gantrel::connectivity::USBDeviceType;
using gantrel::connectivity::remote::ParasiteSerialDevice;
using gantrel::connectivity::remote::RelayOwner;
using gantrel::test::PtyPair;
using gantrel::test::eventually;

namespace {

class Collector
{
public:
    void add(std::span<const std::uint8_t> bytes)
    {
        std::lock_guard lock(m_mutex);
        m_bytes.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    QByteArray bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_bytes;
};

class Owner : public RelayOwner
{
public:
    bool accept(const CANMessage&) override { return false; }
    bool accept(std::span<const std::uint8_t> bytes) override
    {
        received.add(bytes);
        return true;
    }
    Collector received;
};

class Observer : public SerialDeviceObserver
{
public:
    void handleData(std::span<const std::uint8_t> chunk) override { received.add(chunk); }
    void handleState(bool) override {}
    Collector received;
};

std::shared_ptr<SerialDevice> openDevice(const PtyPair& pty)
{
    return std::make_shared<SerialDevice>(pty.slavePath(), "HMI-1", USBDeviceType::QUORRA_HMI_BL,
                                          SerialDevice::Timings{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                                                0, std::chrono::milliseconds(2)});
}

} // namespace

TEST(ParasiteSerialDeviceTest, TakesOverTheObserversAndRoutesByRelayMode)
{
    PtyPair pty;
    auto device = openDevice(pty);
    ASSERT_TRUE(device->isConnected());
    Observer bootloader;
    device->addObserver(&bootloader);
    Owner owner;
    ParasiteSerialDevice relay(&owner, USBDeviceType::QUORRA_HMI_BL);
    relay.setHostDevice(device, &owner);
    EXPECT_EQ(relay.observers(), std::vector<SerialDeviceObserver*>{&bootloader});
    EXPECT_EQ(relay.getSerialNumber(), "HMI-1");

    ASSERT_TRUE(pty.write("ab"));
    EXPECT_TRUE(eventually([&] { return bootloader.received.bytes() == "ab"; }));
    relay.setRelayActive(true, &owner);
    ASSERT_TRUE(pty.write("cd"));
    EXPECT_TRUE(eventually([&] { return owner.received.bytes() == "cd"; }));
    EXPECT_EQ(bootloader.received.bytes(), "ab");

    // A local write is dropped in relay mode; the owner's reaches the device.
    EXPECT_FALSE(relay.writeBytes(QByteArray("xx")));
    const QByteArray mine("yz");
    relay.exclusiveWrite({reinterpret_cast<const std::uint8_t*>(mine.constData()), 2}, &owner);
    EXPECT_EQ(pty.read(2), "yz");
    relay.setRelayActive(false, &owner);
    EXPECT_TRUE(relay.writeBytes(QByteArray("ok")));
    EXPECT_EQ(pty.read(2), "ok");
    relay.destroy(&owner);
    EXPECT_TRUE(relay.observers().empty());
}

TEST(ParasiteSerialDeviceTest, AForeignCallerChangesNothing)
{
    PtyPair pty;
    auto device = openDevice(pty);
    Owner owner;
    Owner stranger;
    ParasiteSerialDevice relay(&owner, USBDeviceType::QUORRA_HMI_BL);
    relay.setHostDevice(device, &stranger);
    EXPECT_EQ(relay.getHostDevice(), nullptr);
    relay.setHostDevice(device, &owner);
    relay.setRelayActive(true, &stranger);
    EXPECT_FALSE(relay.isRelayActive());
    const QByteArray bytes("zz");
    relay.exclusiveWrite({reinterpret_cast<const std::uint8_t*>(bytes.constData()), 2}, &stranger);
    EXPECT_TRUE(pty.drain().isEmpty());
    relay.destroy(&stranger);
    relay.setRelayActive(true, &owner);
    ASSERT_TRUE(pty.write("r"));
    EXPECT_TRUE(eventually([&] { return owner.received.bytes() == "r"; }));
    EXPECT_TRUE(relay.isConnected());
}
