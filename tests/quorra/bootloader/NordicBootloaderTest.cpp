// The display's serial DFU client: SLIP framing against byte tables (split, escaped, corrupt
// and oversized input) through the probe on a scripted device, and whole flashes against a
// simulated DFU bootloader on a pty pair, with lost bytes, wrong CRCs, refused requests,
// degenerate sizes and a device that is unplugged mid-flash.
#include "connectivity/SerialDevice.h"
#include "quorra/display/DfuError.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/bootloader/CanBootloaderFixture.h"
#include "support/quorra/SimulatedDfuPeer.h"

#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace gantrel;
using namespace gantrel::test::quorra;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::quorra::ModuleType;
using gantrel::quorra::display::NordicBootloader;
using Bytes = std::vector<std::uint8_t>;

namespace {

using ::gantrel::test::eventually;

// A bootloader device without a port: every request written to it is answered at once (on the
// writing thread) with the chunks a script gives for its opcode.
class ScriptedDevice : public SerialDevice
{
public:
    using Script = std::function<std::vector<Bytes>(std::uint8_t opcode)>;

    explicit ScriptedDevice(USBDeviceType type = USBDeviceType::QUORRA_HMI_BL) : m_type(type) {}
    USBDeviceType getDeviceType() const override { return m_type; }
    bool isConnected() const override { return m_connected.load(); }
    bool writeBytes(std::span<const std::uint8_t> bytes) override
    {
        NordicBootloader *client = m_client.load();
        {
            std::lock_guard lock(m_mutex);
            if (!bytes.empty())
                m_opcodes.push_back(bytes[0]);
        }
        if (client && m_script && !bytes.empty())
            for (const Bytes &chunk : m_script(bytes[0]))
                client->handleData(chunk);
        return true;
    }
    void attach(NordicBootloader *client, Script script)
    {
        m_script = std::move(script);
        m_client.store(client);
    }
    int sent(std::uint8_t opcode) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_opcodes.begin(), m_opcodes.end(), opcode));
    }
    std::atomic<bool> m_connected{true};

private:
    const USBDeviceType m_type;
    std::atomic<NordicBootloader *> m_client{nullptr};
    Script m_script;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_opcodes;
};

Bytes versionAnswer(std::uint32_t version)
{
    Bytes a{0x60, 0x0B, 0x01, 0x00};
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<std::uint8_t>(version >> (8 * i)));
    a.insert(a.end(), 8, 0);
    return a;
}

Bytes hwAnswer(std::uint32_t variant)
{
    Bytes a{0x60, 0x0A, 0x01, 0x68, 0xCE, 0, 0};
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<std::uint8_t>(variant >> (8 * i)));
    a.insert(a.end(), 12, 0);
    return a;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr NordicBootloader::Timings kFastDfu{std::chrono::milliseconds(150), std::chrono::milliseconds(40)};

TEST(DfuSlip, EncodeTable)
{
    EXPECT_EQ(NordicBootloader::slipEncode(Bytes{0x01, 0xC0, 0xDB, 0x02}),
              (Bytes{0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}));
    EXPECT_EQ(NordicBootloader::slipEncode(Bytes{}), (Bytes{0xC0}));
    EXPECT_EQ(NordicBootloader::slipEncode(Bytes{0x08, 0x60}), (Bytes{0x08, 0x60, 0xC0}));
}

TEST(DfuErrors, ResultCodeTexts)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {{0x00, "Invalid"},
                 {0x02, "Not supported"},
                 {0x03, "Invalid parameter"},
                 {0x04, "Insufficient resources"},
                 {0x05, "Invalid object"},
                 {0x06, "Operation Timed out"},
                 {0x07, "Unsupported type"},
                 {0x08, "Operation not permitted"},
                 {0x09, "Operation Timed out"},
                 {0x0A, "Operation failed"},
                 {0x0B, "Ext error"},
                 {0x0C, "Operation Timed out"},
                 {-1, "Operation Timed out"},
                 {-128, "Operation Timed out"}};
    for (const auto &c : cases)
        EXPECT_STREQ(NordicBootloader::exceptionOf(c.code, QString()).what(), c.text) << c.code;
    EXPECT_STREQ(NordicBootloader::exceptionOf(5, QStringLiteral("60 01 05 ")).what(), "Invalid object : 60 01 05 ");
    EXPECT_STREQ(NordicBootloader::exceptionOf(5, QStringLiteral("   ")).what(), "Invalid object");
}

// The decoder is fed through the probe: each version request is answered with the chunks of a
// case; the version the client learns shows what it decoded.
TEST(DfuSlip, DecodeTableThroughTheProbe)
{
    const Bytes plain = versionAnswer(0x01020304);
    const Bytes escaped = versionAnswer(0x01C0DB05); // its encoding holds both escape pairs
    const Bytes escapedFrame = NordicBootloader::slipEncode(escaped);
    const auto split = [](const Bytes &b, std::initializer_list<std::size_t> cuts) {
        std::vector<Bytes> out;
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            out.emplace_back(b.begin() + from, b.begin() + cut);
            from = cut;
        }
        out.emplace_back(b.begin() + from, b.end());
        return out;
    };
    const auto escAt = std::size_t(std::find(escapedFrame.begin(), escapedFrame.end(), 0xDB) - escapedFrame.begin());
    Bytes oversized(1200, 0x41);
    oversized.insert(oversized.begin(), {0x60, 0x0B, 0x01});

    struct Case
    {
        const char *name;
        std::vector<Bytes> chunks;
        std::int64_t version;
    };
    const Case cases[] = {
        {"one chunk", {NordicBootloader::slipEncode(plain)}, 0x01020304},
        {"escapes", {escapedFrame}, 0x01C0DB05},
        {"escape pair split over chunks", split(escapedFrame, {escAt + 1}), 0x01C0DB05},
        {"three chunks", split(NordicBootloader::slipEncode(plain), {2, 9}), 0x01020304},
        {"empty frames and a foreign frame first",
         {concat(
             {{0xC0, 0xC0}, NordicBootloader::slipEncode(Bytes{0x61, 0x0B, 0x01}), NordicBootloader::slipEncode(plain)})},
         0x01020304},
        {"two answers in one chunk",
         {concat({NordicBootloader::slipEncode(hwAnswer(4)), NordicBootloader::slipEncode(plain)})},
         0x01020304},
        {"escaped ordinary byte",
         {concat({Bytes(plain.begin(), plain.begin() + 7), Bytes{0xDB, 0x41}, Bytes(plain.begin() + 8, plain.end()),
                  Bytes{0xC0}})},
         0x41020304},
        {"overflowing frame is dropped, the next one taken",
         {oversized, concat({Bytes{0xC0}, NordicBootloader::slipEncode(plain)})},
         0x01020304},
        {"answer too short", {NordicBootloader::slipEncode(Bytes(plain.begin(), plain.begin() + 15))}, 0},
        {"failure result", {NordicBootloader::slipEncode(concat({Bytes{0x60, 0x0B, 0x02}, Bytes(13, 1)}))}, 0},
        {"frame without end", {Bytes(plain.begin(), plain.end())}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<ScriptedDevice>();
        NordicBootloader client(nullptr, kFastDfu);
        device->attach(&client, [&](std::uint8_t opcode) { return opcode == 0x0B ? c.chunks : std::vector<Bytes>{}; });
        client.setSerialDevice(device);
        ASSERT_TRUE(eventually([&] { return !client.probeRunning(); }));
        EXPECT_EQ(client.getBootloaderVersion(), c.version);
        EXPECT_EQ(client.isConnected(), c.version != 0);
        client.setSerialDevice(nullptr);
    }
}

TEST(DfuProbe, HardwareVariantOnlyFromTheThresholdVersion)
{
    const struct
    {
        std::uint32_t version;
        int hwRequests;
        ModuleType type;
    } cases[] = {{0x01057FFF, 0, ModuleType::NA}, {0x01058000, 1, ModuleType::GLIMRA_HUB}};
    for (const auto &c : cases) {
        auto device = std::make_shared<ScriptedDevice>();
        NordicBootloader client(nullptr, kFastDfu);
        device->attach(&client, [&](std::uint8_t opcode) {
            if (opcode == 0x0B)
                return std::vector<Bytes>{NordicBootloader::slipEncode(versionAnswer(c.version))};
            return std::vector<Bytes>{NordicBootloader::slipEncode(hwAnswer(4))};
        });
        client.setSerialDevice(device);
        ASSERT_TRUE(eventually([&] { return !client.probeRunning(); }));
        EXPECT_EQ(client.getBootloaderVersion(), c.version);
        EXPECT_EQ(device->sent(0x0A), c.hwRequests);
        EXPECT_EQ(client.getModuleType(), c.type);
        client.setSerialDevice(nullptr);
    }
}

// A bootloader that answers late: the version and then the hardware variant are each asked up
// to three times, and no more once an answer came.
TEST(DfuProbe, EachQuestionIsAskedUpToThreeTimesUntilItIsAnswered)
{
    constexpr int Never = 0;
    const struct
    {
        int versionAnsweredAt; // the request that gets an answer, or Never
        int hwAnsweredAt;
        int versionRequests;
        int hwRequests;
        std::int64_t version;
        ModuleType type;
    } cases[] = {
        {1, 1, 1, 1, 0x01058000, ModuleType::GLIMRA_HUB},
        {2, 3, 2, 3, 0x01058000, ModuleType::GLIMRA_HUB},
        {3, 2, 3, 2, 0x01058000, ModuleType::GLIMRA_HUB},
        {3, Never, 3, 3, 0x01058000, ModuleType::NA},
        {Never, 1, 3, 0, 0, ModuleType::NA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version at " << c.versionAnsweredAt << ", variant at " << c.hwAnsweredAt);
        auto device = std::make_shared<ScriptedDevice>();
        NordicBootloader client(nullptr, kFastDfu);
        int versionAsked = 0;
        int hwAsked = 0;
        device->attach(&client, [&](std::uint8_t opcode) {
            if (opcode == 0x0B && ++versionAsked == c.versionAnsweredAt)
                return std::vector<Bytes>{NordicBootloader::slipEncode(versionAnswer(0x01058000))};
            if (opcode == 0x0A && ++hwAsked == c.hwAnsweredAt)
                return std::vector<Bytes>{NordicBootloader::slipEncode(hwAnswer(4))};
            return std::vector<Bytes>{};
        });
        client.setSerialDevice(device);
        ASSERT_TRUE(eventually([&] { return !client.probeRunning(); }, std::chrono::seconds(10)));
        EXPECT_EQ(device->sent(0x0B), c.versionRequests);
        EXPECT_EQ(device->sent(0x0A), c.hwRequests);
        EXPECT_EQ(client.getBootloaderVersion(), c.version);
        EXPECT_EQ(client.getModuleType(), c.type);
        client.setSerialDevice(nullptr);
    }
}

TEST(DfuBinding, DiscoveryLossAndClosing)
{
    NordicBootloader client(nullptr, kFastDfu);
    auto first = std::make_shared<ScriptedDevice>();
    auto second = std::make_shared<ScriptedDevice>();
    auto other = std::make_shared<ScriptedDevice>(USBDeviceType::QUORRA_HMI);
    const auto answering = [](std::uint8_t opcode) {
        return opcode == 0x0B ? std::vector<Bytes>{NordicBootloader::slipEncode(versionAnswer(0x01000001))}
                              : std::vector<Bytes>{};
    };
    first->attach(&client, answering);
    second->attach(&client, answering);

    client.handleDiscovered(other);
    EXPECT_EQ(client.getSerialDevice(), nullptr);
    client.handleDiscovered(first);
    EXPECT_EQ(client.getSerialDevice(), first);
    ASSERT_TRUE(eventually([&] { return client.isConnected(); }));
    client.handleDiscovered(second); // a connected device stays bound
    EXPECT_EQ(client.getSerialDevice(), first);
    client.handleLost(second);
    EXPECT_EQ(client.getSerialDevice(), first);

    client.handleState(false); // the port closed: unbound, what was learned stays
    EXPECT_EQ(client.getSerialDevice(), nullptr);
    EXPECT_EQ(client.getBootloaderVersion(), 0x01000001);
    client.abort(); // nothing bound: nothing happens

    client.handleDiscovered(second);
    ASSERT_TRUE(eventually([&] { return client.isConnected(); }));
    client.handleLost(second);
    EXPECT_EQ(client.getSerialDevice(), nullptr);
    EXPECT_EQ(client.getBootloaderVersion(), 0);
    EXPECT_FALSE(client.isConnected());
}

class NordicBootloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
    }
    void TearDown() override
    {
        m_client.reset();
        m_device.reset();
        m_peer.reset();
        utility::OutputConsole::resetForTesting();
    }

    void start(SimulatedDfuPeer::Options options = {})
    {
        m_peer = std::make_unique<SimulatedDfuPeer>(options);
        m_device = std::make_shared<SerialDevice>(m_peer->devicePath(), "SN", USBDeviceType::QUORRA_HMI_BL,
                                                  SerialDevice::Timings{std::chrono::milliseconds(0),
                                                                        std::chrono::milliseconds(0), 0,
                                                                        std::chrono::milliseconds(2)});
        ASSERT_TRUE(m_device->isConnected());
        m_client = std::make_unique<NordicBootloader>(nullptr, kFastDfu);
        m_client->handleDiscovered(m_device);
        ASSERT_TRUE(eventually([&] { return m_client->isConnected() && !m_client->probeRunning(); }));
    }

    bool flash(const QByteArray &firmware, const QByteArray &init)
    {
        return m_client->flashFirmware(span(firmware), span(init), m_notifier);
    }

    int errorLines(const QString &text) const
    {
        int n = 0;
        for (const QString &line : m_console->lines())
            n += line == QStringLiteral("E ") + text ? 1 : 0;
        return n;
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>(false);
    std::unique_ptr<SimulatedDfuPeer> m_peer;
    std::shared_ptr<SerialDevice> m_device;
    std::unique_ptr<NordicBootloader> m_client;
    RecordingNotifier m_notifier;
};

TEST_F(NordicBootloaderTest, FullFlashArrivesByteForByte)
{
    start();
    EXPECT_EQ(m_client->getBootloaderVersion(), 0x01058000);
    EXPECT_EQ(m_client->getModuleType(), ModuleType::GLIMRA_HUB);
    const QByteArray init = randomImage(300, 1);
    const QByteArray firmware = randomImage(2 * 4096 + 1, 2);
    ASSERT_TRUE(flash(firmware, init));
    EXPECT_EQ(m_peer->initPacket(), init);
    EXPECT_EQ(m_peer->firmware(), firmware);
    const auto progress = m_notifier.progress();
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(progress[1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(progress[2], 1.0);
    EXPECT_EQ(m_peer->requests(0x02), 1);
    EXPECT_EQ(m_peer->checks(), 1 + 3); // one per object, none of them reaching 256 writes
    EXPECT_TRUE(m_console->lines().isEmpty());
}

TEST_F(NordicBootloaderTest, OffsetIsCheckedAfterEvery256thWrite)
{
    // Without the bootloader's own receipt notifications the checks can be counted exactly;
    // with them (an answer of the same opcode after every 256th write) the image still arrives.
    const struct
    {
        std::uint32_t objectSize;
        bool notifications;
        int checks; // -1: not counted
        bool lateSecondAnswer = false;
    } cases[] = {{16384, false, 1 + 1},
                 {16448, false, 1 + 2},
                 {16448, true, -1},
                 // The check after the 256th write answered again only just before the next
                 // check's answer: that stale answer must not move the transfer back.
                 {16448, true, -1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.objectSize << (c.notifications ? " notifications" : "")
                                        << (c.lateSecondAnswer ? " late" : ""));
        SimulatedDfuPeer::Options options;
        options.dataMaxSize = c.objectSize;
        options.receiptNotifications = c.notifications;
        options.lateSecondAnswer = c.lateSecondAnswer;
        start(options);
        const QByteArray firmware = randomImage(c.objectSize, 3);
        ASSERT_TRUE(flash(firmware, randomImage(10)));
        EXPECT_EQ(m_peer->firmware(), firmware);
        if (c.checks >= 0) {
            EXPECT_EQ(m_peer->writes(), static_cast<int>((c.objectSize + 63) / 64) + 1);
            EXPECT_EQ(m_peer->checks(), c.checks);
        }
        m_client.reset();
    }
}

TEST_F(NordicBootloaderTest, LostBytesAreSentAgainUpToTenMismatches)
{
    start();
    const QByteArray firmware = randomImage(3000, 4);
    m_peer->loseBeforeChecks(100, 3);
    ASSERT_TRUE(flash(firmware, randomImage(20)));
    EXPECT_EQ(m_peer->firmware(), firmware);

    m_peer->loseBeforeChecks(100, 10);
    EXPECT_FALSE(flash(firmware, randomImage(200)));
    EXPECT_EQ(errorLines(QStringLiteral("Too many errors, retry")), 1);
}

TEST_F(NordicBootloaderTest, FailuresEndTheFlashWithTheirText)
{
    struct Case
    {
        const char *name;
        std::function<void(SimulatedDfuPeer &)> fault;
        QString line;
        int lines;
    };
    const Case cases[] = {
        {"wrong CRC", [](SimulatedDfuPeer &p) { p.setCorruptCrc(true); }, QStringLiteral("Corrupt transfer , retry"), 1},
        {"refused create", [](SimulatedDfuPeer &p) { p.setRejection(0x01, 0x05); },
         QStringLiteral("Invalid object : 60 01 05 "), 3},
        {"wrong ping", [](SimulatedDfuPeer &p) { p.setPingAnswer(0xAD); }, QStringLiteral("PINGING BOOTLOADER FAILED"), 1},
        {"silent", [](SimulatedDfuPeer &p) { p.setSilent(true); }, QStringLiteral("Operation Timed out"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        m_console->clear();
        c.fault(*m_peer);
        EXPECT_FALSE(flash(randomImage(1000), randomImage(100)));
        EXPECT_EQ(errorLines(c.line), c.lines);
        m_client.reset();
    }
}

TEST_F(NordicBootloaderTest, DegenerateSizesFailBeforeAnyWrite)
{
    struct Case
    {
        const char *name;
        SimulatedDfuPeer::Options options;
        qsizetype firmware;
        qsizetype init;
        QString line;
    };
    SimulatedDfuPeer::Options mtu3;
    mtu3.mtu = 3;
    SimulatedDfuPeer::Options size0;
    size0.dataMaxSize = 0;
    SimulatedDfuPeer::Options small;
    small.commandMaxSize = 10;
    const Case cases[] = {
        {"MTU below 4", mtu3, 100, 10, QStringLiteral("Unsupported MTU: 3")},
        {"object size 0", size0, 100, 0, QStringLiteral("Unsupported object size: 0")},
        {"init packet too long", small, 100, 11, QStringLiteral("Unsupported firmware")},
        {"empty firmware", {}, 0, 10, QStringLiteral("Empty firmware image, nothing flashed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.options);
        m_console->clear();
        EXPECT_FALSE(
            flash(randomImage(static_cast<std::size_t>(c.firmware)), randomImage(static_cast<std::size_t>(c.init))));
        EXPECT_EQ(errorLines(c.line), 1);
        EXPECT_EQ(m_peer->writes(), 0);
        EXPECT_EQ(m_peer->requests(0x01), c.line == QStringLiteral("Unsupported object size: 0") ? 1 : 0);
        m_client.reset();
    }
}

TEST_F(NordicBootloaderTest, EmptyInitPacketCreatesAnEmptyCommandObject)
{
    start();
    const QByteArray firmware = randomImage(500, 5);
    ASSERT_TRUE(flash(firmware, QByteArray()));
    EXPECT_EQ(m_peer->initPacket(), QByteArray());
    EXPECT_EQ(m_peer->firmware(), firmware);
}

TEST_F(NordicBootloaderTest, UnpluggedMidFlashFailsAndUnbinds)
{
    start();
    m_peer->hangUpAfterWrites(20);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(flash(randomImage(20000, 6), randomImage(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_TRUE(eventually([&] { return m_client->getSerialDevice() == nullptr; }));
    EXPECT_FALSE(m_client->isConnected());
    EXPECT_FALSE(flash(randomImage(10), randomImage(10))); // nothing bound: false at once
}

TEST_F(NordicBootloaderTest, AbortReachesTheBootloader)
{
    start();
    m_client->abort();
    EXPECT_TRUE(eventually([&] { return m_peer->aborted(); }));
}

} // namespace
