#include "connectivity/usbtin/USBTin.h"
#include "support/connectivity/BadInputTally.h"
#include "support/connectivity/PtyPair.h"
#include "support/connectivity/RecordingListener.h"
#include "support/connectivity/SocatPtyPair.h"
#include "support/connectivity/SpawnedProcess.h"
#include "support/utility/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::connectivity::usbtin::USBTin;
using gantrel::test::BadInputTally;
using gantrel::test::CapturingConsole;
using gantrel::test::PtyPair;
using gantrel::test::RecordingListener;
using gantrel::test::SocatPtyPair;
using gantrel::test::eventually;
using namespace std::chrono_literals;

namespace {

SerialDevice::Timings fastOpen()
{
    SerialDevice::Timings t;
    t.settle = 0ms;
    t.attempts = 1;
    return t;
}

USBTin::Timings fastAdapter()
{
    USBTin::Timings t;
    // The product's answer wait: the peer answers every command, so the wait ends with the answer;
    // a shorter one let a late answer under load pair with the next command (a BELL then went
    // unseen behind that command's CR).
    t.responseTimeout = 500ms;
    t.resetPause = 1ms;
    return t;
}

// Plays the adapter on the master side: answers every command line with CR, or with BELL for
// the command `refuse`; records the lines it saw.
class AdapterPeer
{
public:
    explicit AdapterPeer(PtyPair& pty, std::string refuse = {})
        : m_thread([this, &pty, refuse] {
            while (!m_stop) {
                const QByteArray line = pty.readUntil('\r', 50ms);
                if (line.isEmpty())
                    continue;
                const std::string text = line.chopped(1).toStdString();
                {
                    std::lock_guard lock(m_mutex);
                    m_lines.push_back(text);
                }
                if (!text.empty() && text != "C")
                    pty.write(text == refuse ? QByteArray("\a") : QByteArray("\r"));
            }
        })
    {
    }
    ~AdapterPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_thread;
};

TEST(USBTinTest, BitRateCommands)
{
    struct Case
    {
        int rate;
        const char* command;
        int actual;
    };
    for (const Case& c : {Case{250000, "S5", 250000}, Case{500000, "S6", 500000}, Case{1000000, "S8", 1000000},
                          Case{10000, "S0", 10000}, Case{83333, "sc7ac05", 83333}, Case{33333, "sd1ad06", 33333},
                          Case{1000, "sffbd07", 8152}}) {
        const auto command = USBTin::bitRateCommand(c.rate);
        EXPECT_EQ(command.command, c.command) << c.rate;
        EXPECT_EQ(command.actualBitRate, c.actual) << c.rate;
    }
    EXPECT_EQ(USBTin::openCommand(USBTin::OpenMode::ACTIVE), "O");
    EXPECT_EQ(USBTin::openCommand(USBTin::OpenMode::LISTEN_ONLY), "L");
    EXPECT_EQ(USBTin::openCommand(USBTin::OpenMode::LOOPBACK), "l");
}

TEST(USBTinTest, SetUpSendsTheResetAndOpenSequence)
{
    PtyPair pty;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fastOpen());
    ASSERT_TRUE(device->isConnected());
    AdapterPeer peer(pty);
    USBTin adapter(device, fastAdapter());
    EXPECT_TRUE(adapter.isConnected());
    const std::vector<std::string> setUp{"", "C", "C", "v", "V", "W2D00", "S5", "O"};
    EXPECT_TRUE(eventually([&] { return peer.lines() == setUp; })) << ::testing::PrintToString(peer.lines());

    ::testing::internal::CaptureStdout();
    adapter.openCANChannel(83333, USBTin::OpenMode::LISTEN_ONLY);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No preset for given baudrate 83333. Set baudrate to 83333\n");
    const std::vector<std::string> reopened{"sc7ac05", "L"};
    EXPECT_TRUE(eventually([&] {
        const auto lines = peer.lines();
        return lines.size() >= 2 && std::vector<std::string>(lines.end() - 2, lines.end()) == reopened;
    })) << ::testing::PrintToString(peer.lines());
}

TEST(USBTinTest, AFailedSetUpLeavesTheAdapterNotConnected)
{
    PtyPair pty;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fastOpen());
    AdapterPeer peer(pty, "W2D00");
    // A longer answer wait: an answer later than the wait pairs with the next command, and the
    // refusal of the last set-up command could then arrive after the set-up has ended (seen under
    // ThreadSanitizer on a loaded machine).
    USBTin::Timings timings = fastAdapter();
    timings.responseTimeout = 3s;
    ::testing::internal::CaptureStderr();
    USBTin adapter(device, timings);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("transmit BELL signal"));
    EXPECT_TRUE(device->isConnected()); // the port stays open
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_FALSE(adapter.writeImpl(CANMessage(0x100, {1})));
    // A line of our own on the same port comes after everything the adapter wrote.
    ASSERT_TRUE(device->writeBytes(QByteArray("marker\r")));
    ASSERT_TRUE(eventually([&] { return !peer.lines().empty() && peer.lines().back() == "marker"; }));
    auto lines = peer.lines();
    lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "C"); // the channel was closed, and nothing went out after it
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "S5"), 0);
}

// An adapter whose deliveries a test can wait for.
struct DrainableUSBTin : USBTin
{
    using USBTin::USBTin;
    using USBTin::waitUntilDelivered;
};

TEST(USBTinTest, ReceivedLinesBecomeFramesOnlyWhenTheyAreFrames)
{
    USBTin::Timings eachLine; // every malformed line on a line of its own, so that each shows
    eachLine.reportPeriod = 0ms;
    DrainableUSBTin adapter(nullptr, eachLine); // nothing to set up
    RecordingListener listener;
    adapter.addMessageListener(&listener);
    const auto feed = [&](const QByteArray& bytes) {
        adapter.handleData(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                         static_cast<std::size_t>(bytes.size())));
    };
    for (const char c : QByteArray("t1230\r"))
        feed(QByteArray(1, c));
    feed("z\r\r\rV1234\r");
    feed(QByteArray(1500, 'A')); // longer than any line: dropped
    ::testing::internal::CaptureStderr();
    feed("\rT01ABCDEF21122\rr7FF2\r");
    // Frame lines that do not add up are dropped, not guessed.
    feed("t1238112233\rtzzz3aabbcc\rt1232AAZZ\rt12391122334455667788\r");
    const std::string dropped = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(dropped.find("tzzz3aabbcc"), std::string::npos);
    ASSERT_TRUE(adapter.waitUntilDelivered(std::chrono::seconds(5)));
    auto frames = listener.frames();
    ASSERT_EQ(frames.size(), 3u);
    std::sort(frames.begin(), frames.end(),
              [](const CANMessage& a, const CANMessage& b) { return a.getId() < b.getId(); });
    EXPECT_EQ(frames[0].getId(), 0x123);
    EXPECT_EQ(frames[0].getLength(), 0u);
    EXPECT_EQ(frames[1].getId(), 0x7FF); // remote request: zero bytes
    EXPECT_EQ(frames[1].dataBytes(), QByteArray(2, '\0'));
    EXPECT_EQ(frames[2].getId(), 0x1ABCDEF);
    EXPECT_TRUE(frames[2].isExtended());
    EXPECT_EQ(frames[2].dataBytes(), QByteArray("\x11\x22", 2));
    adapter.removeAllListeners();
}

TEST(USBTinTest, SendsFramesSpacedAndReportsThemSent)
{
    PtyPair pty;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fastOpen());
    std::unique_ptr<USBTin> adapter;
    {
        AdapterPeer peer(pty);
        adapter = std::make_unique<USBTin>(device, fastAdapter());
    }
    ASSERT_TRUE(adapter->isConnected());
    pty.drain();
    RecordingListener sent;
    adapter->addOutgoingMessageListener(&sent);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(adapter->writeImpl(CANMessage(0x123, {0x11, 0x22})));
    ASSERT_TRUE(adapter->writeImpl(CANMessage(0x1ABC, std::span<const std::uint8_t>())));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 1ms);
    EXPECT_EQ(pty.read(21), QByteArray("t12321122\rT00001abc0\r"));
    EXPECT_FALSE(adapter->writeImpl(CANMessage(0x123, std::vector<std::uint8_t>(9, 0)))); // not an SLCAN frame
    ASSERT_TRUE(sent.waitForCount(2));

    // Unplugged: the adapter detaches and sends nothing more.
    pty.closeMaster();
    ASSERT_TRUE(eventually([&] { return !device->isConnected(); }));
    EXPECT_FALSE(adapter->isConnected());
    EXPECT_FALSE(adapter->writeImpl(CANMessage(0x123, {1})));
    adapter->removeAllListeners();
}

// An adapter sending garbage: malformed lines cost one console line a second, each bad line is
// counted once, and the good frames between them still arrive.
TEST(USBTinTest, AFloodOfMalformedLinesGivesCountLinesAndTheFramesStillArrive)
{
    gantrel::utility::OutputConsole::resetForTesting();
    auto console = std::make_shared<CapturingConsole>();
    gantrel::utility::OutputConsole::init(console);
    PtyPair pty;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "", USBDeviceType::USBTIN_USB, fastOpen());
    USBTin::Timings timings = fastAdapter();
    timings.reportPeriod = 100ms;    // several periods pass during the flood
    std::unique_ptr<USBTin> adapter; // the adapter itself: it attaches as its constructor runs
    {
        AdapterPeer peer(pty);
        adapter = std::make_unique<USBTin>(device, timings);
    }
    ASSERT_TRUE(adapter->isConnected());
    pty.drain();
    RecordingListener received;
    adapter->addMessageListener(&received);

    constexpr std::size_t kRounds = 40, kBadPerRound = 500;
    const auto start = std::chrono::steady_clock::now();
    QByteArray bad;
    for (std::size_t i = 0; i < kBadPerRound; ++i)
        bad += "tZZZ\r";
    bad += QByteArray(1200, 'X') + '\r'; // over-long: bad too
    for (std::size_t round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(pty.write(bad + QByteArray("t1231")
                              + QByteArray::number(static_cast<int>(round), 16).rightJustified(2, '0') + "\r"));
        std::this_thread::sleep_for(10ms); // the flood lasts a few periods
    }
    ASSERT_TRUE(received.waitForCount(kRounds, 20s));
    adapter->removeAllListeners();
    // Detached (a notice still running has ended), the count still pending goes out.
    adapter->disconnect();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const BadInputTally tally = BadInputTally::of(console->lines(), QStringLiteral("USBTin"));
    EXPECT_EQ(tally.items, kRounds * (kBadPerRound + 1));
    // The first line at once, then a count line at most each period, and the last at the end.
    EXPECT_LE(tally.lines, 2 + static_cast<std::size_t>(elapsed / timings.reportPeriod)) << tally.lines;
    EXPECT_EQ(received.count(), kRounds);
    gantrel::utility::OutputConsole::resetForTesting();
}

// python-can's slcan bus on the far end of a socat pty pair: an independent SLCAN peer.
class PythonCanPeer
{
public:
    explicit PythonCanPeer(const QString& port)
        : m_process(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(GANTREL_TEST_SOURCE_DIR "/connectivity/peers/slcan_peer.py"), port})
    {
        m_started = m_process.started() && line(20s) == "ready";
    }
    ~PythonCanPeer()
    {
        m_process.write("quit\n");
        m_process.closeInput();
        if (!m_process.waitForExit(5s))
            m_process.kill();
    }
    bool started() const { return m_started; }
    std::string command(const std::string& text)
    {
        m_process.write(QByteArray::fromStdString(text + "\n"));
        return line(10s);
    }
    std::string line(std::chrono::milliseconds timeout)
    {
        return m_process.readLine(timeout).value_or(QByteArray()).trimmed().toStdString();
    }
    std::string errors() { return m_process.takeErrors().toStdString(); }

private:
    gantrel::test::SpawnedProcess m_process;
    bool m_started = false;
};

TEST(USBTinTest, ExchangesFramesWithPythonCan)
{
    SocatPtyPair pair;
    ASSERT_TRUE(pair.ok()) << pair.diagnostics().toStdString();
    PythonCanPeer peer(pair.endB());
    ASSERT_TRUE(peer.started()) << peer.errors();
    auto device = std::make_shared<SerialDevice>(pair.endA(), "", USBDeviceType::USBTIN_USB, fastOpen());
    ASSERT_TRUE(device->isConnected());
    USBTin::Timings timings = fastAdapter();
    timings.responseTimeout = 20ms; // python-can answers no command
    USBTin adapter(device, timings);
    ASSERT_TRUE(adapter.isConnected());
    RecordingListener received;
    adapter.addMessageListener(&received);

    struct Frame
    {
        std::int32_t id;
        bool extended;
        std::vector<std::uint8_t> data;
    };
    std::vector<Frame> frames;
    for (std::size_t n = 0; n <= 8; ++n) {
        std::vector<std::uint8_t> data(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(0xA0 + 0x11 * i);
        frames.push_back({static_cast<std::int32_t>(0x100 + n), false, data});
        frames.push_back({static_cast<std::int32_t>(0x1ABC000 + n), true, data});
    }
    frames.push_back({0x7FF, false, {0xFF}});
    frames.push_back({0x1FFFFFFF, true, {0x00}});

    // Tool to python-can.
    for (const Frame& f : frames)
        ASSERT_TRUE(adapter.writeImpl(CANMessage(f.id, f.data)));
    for (const Frame& f : frames) {
        char expected[64];
        std::string hex;
        for (const auto b : f.data) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        std::snprintf(expected, sizeof expected, "rx %x %d %s", f.id, f.extended ? 1 : 0,
                      hex.empty() ? "-" : hex.c_str());
        EXPECT_EQ(peer.command("recv 1"), expected);
    }

    // python-can to the tool.
    for (const Frame& f : frames) {
        std::string hex;
        for (const auto b : f.data) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        char command[64];
        std::snprintf(command, sizeof command, "send %x %d %s", f.id, f.extended ? 1 : 0, hex.c_str());
        ASSERT_EQ(peer.command(command), "sent");
    }
    ASSERT_TRUE(received.waitForCount(frames.size(), 10s));
    // Two dispatcher threads may deliver frames out of bus order: compare as sets.
    using Key = std::tuple<std::int32_t, bool, std::vector<std::uint8_t>>;
    std::vector<Key> want, got;
    for (const Frame& f : frames)
        want.emplace_back(f.id, f.extended, f.data);
    for (const CANMessage& m : received.frames())
        got.emplace_back(m.getId(), m.isExtended(), std::vector<std::uint8_t>(m.getData().begin(), m.getData().end()));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    adapter.removeAllListeners();
}

} // namespace
