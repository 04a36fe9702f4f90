#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"
#include "support/connectivity/PtyPair.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::test::PtyPair;
using namespace std::chrono_literals;

namespace {

class Observer : public gantrel::connectivity::SerialDeviceObserver
{
public:
    void handleData(std::span<const std::uint8_t> chunk) override
    {
        std::lock_guard lock(m_mutex);
        m_data.append(reinterpret_cast<const char*>(chunk.data()), static_cast<qsizetype>(chunk.size()));
        m_cv.notify_all();
    }
    void handleState(bool connected) override
    {
        std::lock_guard lock(m_mutex);
        m_states.push_back(connected);
        m_cv.notify_all();
    }
    bool waitForData(qsizetype size, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_data.size() >= size; });
    }
    bool waitForState(std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return !m_states.empty(); });
    }
    QByteArray data()
    {
        std::lock_guard lock(m_mutex);
        return m_data;
    }
    std::vector<bool> states()
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    QByteArray m_data;
    std::vector<bool> m_states;
};

SerialDevice::Timings fast()
{
    SerialDevice::Timings t;
    t.settle = 0ms;
    t.retryPause = 1ms;
    t.attempts = 2;
    return t;
}

bool threadNamed(const std::string& prefix)
{
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed().toStdString() == prefix)
            return true;
    }
    return false;
}

TEST(SerialDeviceTest, APortThatDoesNotOpenGivesADeviceWithoutThread)
{
    SerialDevice device(QStringLiteral("/dev/gantrel-no-such-port"), "S1", USBDeviceType::QUORRA_HMI, fast());
    EXPECT_FALSE(device.isConnected());
    EXPECT_FALSE(device.hasUpdaterThread());
    EXPECT_FALSE(threadNamed("SerialDevice-Up"));
    EXPECT_FALSE(device.writeBytes(QByteArray("x")));
    EXPECT_EQ(device.getDeviceType(), USBDeviceType::QUORRA_HMI);
    EXPECT_EQ(device.getSerialNumber(), "S1");
}

TEST(SerialDeviceTest, QueuedArraysGoOutInOrderOnTheNamedUpdaterThread)
{
    PtyPair pty;
    SerialDevice device(pty.slavePath(), "S1", USBDeviceType::QUORRA_HMI, fast());
    ASSERT_TRUE(device.isConnected());
    EXPECT_TRUE(device.hasUpdaterThread());
    EXPECT_EQ(device.updaterThreadName(), "SerialDevice-Updater-" + device.getSystemPortName().toStdString());
    EXPECT_TRUE(device.getSystemPortName().startsWith(QStringLiteral("pts/")));
    EXPECT_TRUE(threadNamed("SerialDevice-Up")); // the system keeps 15 bytes of the name

    EXPECT_TRUE(device.writeBytes(QByteArray("first,")));
    EXPECT_TRUE(device.writeBytes(QByteArray("second,")));
    EXPECT_TRUE(device.writeBytes(QByteArray("third")));
    EXPECT_EQ(pty.read(18), QByteArray("first,second,third"));

    // A large array crosses the ring's initial size and still goes out whole and in order.
    QByteArray big(200 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(device.writeBytes(big));
    EXPECT_TRUE(device.writeBytes(QByteArray("end")));
    EXPECT_EQ(pty.read(static_cast<std::size_t>(big.size()) + 3, 10s), big + "end");
}

TEST(SerialDeviceTest, ObserversGetEveryChunkAndReadBytesOnlyTheNextOne)
{
    PtyPair pty;
    SerialDevice device(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fast());
    ASSERT_TRUE(device.isConnected());
    Observer observer;
    device.addObserver(&observer);
    device.addObserver(&observer); // no duplicates

    ASSERT_TRUE(pty.write("early"));
    ASSERT_TRUE(observer.waitForData(5));
    EXPECT_EQ(observer.data(), QByteArray("early"));

    // The earlier chunk is not kept for a later reader.
    std::array<std::uint8_t, 100> buffer{};
    EXPECT_EQ(device.readBytes(buffer, 50ms), 0u);

    std::thread peer([&] {
        std::this_thread::sleep_for(50ms);
        pty.write("abcdef");
    });
    EXPECT_EQ(device.readBytes(buffer, 5s), 6u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "abcdef");
    peer.join();

    std::array<std::uint8_t, 4> small{};
    std::thread peer2([&] {
        std::this_thread::sleep_for(50ms);
        pty.write("uvwxyz");
    });
    EXPECT_EQ(device.readBytes(small, 5s), 4u);
    EXPECT_EQ(std::string(small.begin(), small.end()), "uvwx");
    peer2.join();
    ASSERT_TRUE(observer.waitForData(17));
    EXPECT_EQ(observer.data(), QByteArray("earlyabcdefuvwxyz"));
    device.removeObserver(&observer);
}

TEST(SerialDeviceTest, UnpluggingTellsObserversOnceAndStopsTheDevice)
{
    PtyPair pty;
    SerialDevice device(pty.slavePath(), "", USBDeviceType::QUORRA_HMI, fast());
    ASSERT_TRUE(device.isConnected());
    Observer a, b;
    device.addObserver(&a);
    device.addObserver(&b);

    std::array<std::uint8_t, 8> buffer{};
    std::thread unplug([&] {
        std::this_thread::sleep_for(50ms);
        pty.closeMaster();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.readBytes(buffer, 10s), 0u); // the loss ends the wait at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    unplug.join();

    ASSERT_TRUE(a.waitForState());
    ASSERT_TRUE(b.waitForState());
    EXPECT_EQ(a.states(), std::vector<bool>{false});
    EXPECT_EQ(b.states(), std::vector<bool>{false});
    EXPECT_FALSE(device.isConnected());
    EXPECT_FALSE(device.writeBytes(QByteArray("lost")));
    device.setDisconnected(); // a second call changes nothing
    EXPECT_EQ(a.states().size(), 1u);
}

TEST(SerialDeviceTest, SetDisconnectedClosesThePortAndDropsObservers)
{
    PtyPair pty;
    SerialDevice device(pty.slavePath(), "", USBDeviceType::QUORRA_HMI, fast());
    ASSERT_TRUE(device.isConnected());
    Observer observer;
    device.addObserver(&observer);
    device.setDisconnected();
    EXPECT_EQ(observer.states(), std::vector<bool>{false});
    EXPECT_FALSE(device.isConnected());
    pty.write("after");
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(observer.data().isEmpty());
    EXPECT_FALSE(device.configure({}));
}

TEST(SerialDeviceTest, ConfigureAppliesLineSettingsOnTheUpdater)
{
    PtyPair pty;
    SerialDevice device(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fast());
    ASSERT_TRUE(device.isConnected());
    SerialDevice::LineSettings settings;
    settings.baudRate = 115200;
    EXPECT_TRUE(device.configure(settings));
    EXPECT_TRUE(device.writeBytes(QByteArray("ok")));
    EXPECT_EQ(pty.read(2), QByteArray("ok"));
}

TEST(SerialDeviceTest, PortLessDeviceAndEquality)
{
    SerialDevice portless;
    EXPECT_EQ(portless.getDeviceType(), USBDeviceType::NA);
    EXPECT_EQ(portless.getSerialNumber(), "");
    EXPECT_FALSE(portless.isConnected());
    EXPECT_FALSE(portless.hasUpdaterThread());
    EXPECT_TRUE(portless.equals(portless));

    PtyPair one, two;
    SerialDevice a(one.slavePath(), "", USBDeviceType::QUORRA_HMI, fast());
    SerialDevice b(two.slavePath(), "", USBDeviceType::QUORRA_HMI, fast());
    EXPECT_TRUE(a.equals(a));
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(a.equals(portless));
}

} // namespace

namespace {

// Holds the only reference to its device and lets it go in the first notice it gets.
class Releaser : public gantrel::connectivity::SerialDeviceObserver
{
public:
    explicit Releaser(std::shared_ptr<SerialDevice> device) : m_device(std::move(device)) {}
    void handleData(std::span<const std::uint8_t>) override { release(); }
    void handleState(bool) override { release(); }
    bool released() const { return m_released.load(); }

private:
    void release()
    {
        m_device.reset();
        m_released.store(true);
    }
    std::shared_ptr<SerialDevice> m_device;
    std::atomic<bool> m_released{false};
};

} // namespace

// A device whose last reference goes in one of its own notices, on its updater thread: the
// thread finishes that notice, hands no more data to anyone (a loss still reaches every
// observer), closes the port and ends on its own.
TEST(SerialDeviceTest, ReleasedOnItsOwnThreadTheDeviceEndsCleanly)
{
    struct Case
    {
        const char* name;
        std::function<void(PtyPair&)> trigger;
        std::vector<bool> statesAfter; // what the observer after the releasing one hears
    };
    const Case cases[] = {
        {"a chunk's notice", [](PtyPair& pty) { ASSERT_TRUE(pty.write("chunk")); }, {}},
        {"the loss's notice", [](PtyPair& pty) { pty.closeMaster(); }, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        auto device = std::make_shared<SerialDevice>(pty.slavePath(), "", USBDeviceType::QUORRA_HMI, fast());
        ASSERT_TRUE(device->isConnected());
        ASSERT_TRUE(threadNamed("SerialDevice-Up"));
        Releaser releaser(device);
        Observer after;
        device->addObserver(&releaser);
        device->addObserver(&after);
        device.reset();
        c.trigger(pty);
        ASSERT_TRUE(gantrel::test::eventually([&] { return releaser.released(); }));
        EXPECT_TRUE(gantrel::test::eventually([] { return !threadNamed("SerialDevice-Up"); }));
        EXPECT_TRUE(after.data().isEmpty());
        EXPECT_EQ(after.states(), c.statesAfter);
    }
}
