#include "arvion/firmwareupdate/USBFirmwareUpdater.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/HidDeviceConsumer.h"
#include "connectivity/USBDeviceType.h"
#include "connectivity/UsbHidModel.h"
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/connectivity/FakeUsbBus.h"
#include "support/frames/PythonFrameBuilder.h"
#include "utility/OutputConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>
#include <span>
#include <utility>
#include <vector>

using gantrel::arvion::firmwareupdate::USBFirmwareUpdater;
using gantrel::connectivity::UsbHidModel;
using gantrel::connectivity::xmodem::ChecksumCalculator;
using gantrel::test::PythonFrameBuilder;
using gantrel::test::arvion::SimulatedTorvelBootloader;
using gantrel::utility::OutputConsole;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

using Faults = SimulatedTorvelBootloader::Faults;

std::vector<PythonFrameBuilder::Bytes> python(const QStringList& commands)
{
    return PythonFrameBuilder::run(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/arvion/firmwareupdate/bootloader_packets.py"),
                                   "bootloader_packets.py", commands);
}

QByteArray toArray(const PythonFrameBuilder::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A deterministic image whose blocks all differ.
QByteArray imageOf(qsizetype size)
{
    return SimulatedTorvelBootloader::noise(size);
}

// The console's lines: "E text" for errors, "M text" for messages; "2 text" for the lines meant
// for standard error, "1 text" for standard output, which it keeps from the real streams.
class Console : public OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString& text) override { add(QStringLiteral("E ") + text); }
    void printMessage(const QString& text) override { add(QStringLiteral("M ") + text); }
    void printWarning(const QString& text) override { add(QStringLiteral("W ") + text); }
    void writeStandardOutput(const QString& line) override { add(QStringLiteral("1 ") + line); }
    void writeStandardError(const QString& line) override { add(QStringLiteral("2 ") + line); }
    QStringList errors() const { return linesOf(QStringLiteral("E ")); }
    QStringList standardError() const { return linesOf(QStringLiteral("2 ")); }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    QStringList linesOf(const QString& tag) const
    {
        std::lock_guard lock(m_mutex);
        QStringList out;
        for (const QString& line : m_lines) {
            if (line.startsWith(tag))
                out << line.mid(tag.size());
        }
        return out;
    }
    void add(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class Listener : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void transferFailed(const QString& reason) override
    {
        std::lock_guard lock(m_mutex);
        m_reasons.append(reason);
    }
    QStringList reasons() const
    {
        std::lock_guard lock(m_mutex);
        return m_reasons;
    }
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(fraction);
    }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        m_finished.push_back(complete);
    }
    std::vector<double> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<bool> finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<double> m_progress;
    std::vector<bool> m_finished;
    QStringList m_reasons;
};

// The real quiet-resend interval (a shorter one could fire on a loaded machine before a queued
// answer is read), a shorter watchdog.
constexpr USBFirmwareUpdater::Timings kFast{300ms, 100ms, 1ms};

struct USBFirmwareUpdaterTest : ::testing::Test
{
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
        hid.setReportLength(38);
        hid.setReadTimeout(20);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    // Runs one upload of `image` on this thread into the bootloader with these faults.
    void upload(const QByteArray& image, const Faults& faults = {})
    {
        boot->setFaults(faults);
        ASSERT_TRUE(hid.deviceConnect(boot));
        USBFirmwareUpdater updater(hid, image, listener, kFast);
        updater.run();
        EXPECT_EQ(updater.state(), 0);
    }

    std::shared_ptr<Console> console = std::make_shared<Console>();
    std::shared_ptr<SimulatedTorvelBootloader> boot = std::make_shared<SimulatedTorvelBootloader>();
    UsbHidModel hid;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(USBFirmwareUpdaterTest, TheBootloaderCrcIsPythonsCrcHqx)
{
    struct Case
    {
        QByteArray data;
        int published; // -1: none given
    };
    QByteArray counting(32, 0);
    for (int i = 0; i < 32; ++i)
        counting[i] = static_cast<char>(i);
    const std::vector<Case> cases{
        {"123456789", 0x31C3},    {QByteArray(32, '\xFF'), 0x84B4}, {QByteArray(32, '\0'), 0x0000},
        {counting, 0xD2FF},       {QByteArray(1, '\x80'), -1},      {imageOf(32), -1},
        {imageOf(37).mid(5), -1},
    };
    QStringList commands;
    for (const Case& c : cases)
        commands << QStringLiteral("crc ") + QString::fromLatin1(c.data.toHex());
    const auto expected = python(commands);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const QByteArray& d = cases[i].data;
        const int crc = ChecksumCalculator::crcCalc(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(d.constData()), d.size()),
            static_cast<int>(d.size()));
        EXPECT_EQ(crc, expected[i][0] << 8 | expected[i][1]) << d.toHex().toStdString();
        if (cases[i].published >= 0) {
            EXPECT_EQ(crc, cases[i].published) << d.toHex().toStdString();
        }
    }
}

// Every packet against the independent builder, across the block number's wrap after 255.
TEST_F(USBFirmwareUpdaterTest, PacketsMatchThePythonBuilderAcrossTheBlockNumberWrap)
{
    const QByteArray image = imageOf(257 * 32 + 1);
    upload(image);
    ASSERT_EQ(listener->finished(), std::vector<bool>{true});

    QStringList commands;
    for (qsizetype offset = 0, index = 1; offset < image.size(); offset += 32, ++index)
        commands << QStringLiteral("packet %1 %2").arg(index).arg(QString::fromLatin1(image.mid(offset, 32).toHex()));
    const auto expected = python(commands);
    const auto packets = boot->packets();
    ASSERT_EQ(packets.size(), expected.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
        ASSERT_EQ(packets[i].toHex(), toArray(expected[i]).toHex()) << "block " << i + 1;
    // Block 256 carries 0 and 0xFF, block 257 carries 1 and 0xFE, block 258 one byte and 0xFF.
    EXPECT_EQ(packets[255].mid(1, 2), QByteArray::fromHex("00ff"));
    EXPECT_EQ(packets[256].mid(1, 2), QByteArray::fromHex("01fe"));
    EXPECT_EQ(packets[257].mid(4, 31), QByteArray(31, '\xFF'));
    EXPECT_EQ(boot->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_EQ(boot->eotCount(), 1);
}

struct UploadCase
{
    const char* name;
    qsizetype size;
    Faults faults;
    bool complete;
    std::vector<double> progress;
    int packets; // block packets the bootloader received; negative: at least that many
    int eots;
    QStringList errors; // console error lines, in order (debug off)
    // The failure's reason as the listener heard it (the transfer's own words stay off the
    // console unless it is in debug mode); empty: none.
    QString reason = {};
    const char* standardError = ""; // part of a line the console was given for standard error
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << c.name;
}

const Faults kPlain{};

Faults faults(std::function<void(Faults&)> set)
{
    Faults f;
    set(f);
    return f;
}

const std::vector<UploadCase>& uploadCases()
{
    static const std::vector<UploadCase> cases{
        {"SixtyFourBytes", 64, kPlain, true, {0.0, 0.5, 1.0}, 2, 1, {}},
        // The last block carries one byte; progress stays at 1.
        {"SixtyFiveBytes", 65, kPlain, true, {0.0, 0.5, 1.0, 1.0}, 3, 1, {}},
        {"TwentyBytes", 20, kPlain, true, {0.0, 1.0}, 1, 1, {}},
        {"NineNaksThenAck",
         96,
         faults([](Faults& f) {
             f.faultyBlock = 2;
             f.naks = 9;
         }),
         true,
         {0.0, 1.0 / 3, 2.0 / 3, 1.0},
         12,
         1,
         {},
         {},
         "NAK -> Send again!"},
        {"TenNaks",
         96,
         faults([](Faults& f) {
             f.faultyBlock = 2;
             f.naks = 10;
         }),
         false,
         {0.0, 1.0 / 3},
         11,
         0,
         {"Firmware Update Failed"},
         "xModemSend(): Too many errors caught. Transmission canceled!"},
        // Ignored; the same packet goes again after the silence.
        {"MismatchedAck",
         64,
         faults([](Faults& f) { f.mismatchedAck = true; }),
         true,
         {0.0, 0.5, 1.0},
         3,
         1,
         {},
         {},
         "No response from controller - Send again!"},
        {"EotNakNineTimesThenAck", 64, faults([](Faults& f) { f.eotNaks = 9; }), true, {0.0, 0.5, 1.0}, 2, 10, {}},
        {"EotNakTenTimes",
         64,
         faults([](Faults& f) { f.eotNaks = 10; }),
         false,
         {0.0, 0.5, 1.0},
         2,
         10,
         {"Firmware Update Failed"},
         "xModemSend(): Too many errors caught. Couldn't end transmission!"},
        {"NoStartRequest",
         64,
         faults([](Faults& f) { f.startRequests = 0; }),
         false,
         {0.0},
         0,
         0,
         {"Firmware Update Failed"},
         "xModemSend(): TIMEOUT! Didn't receive NCG from controller!"},
        {"StartRequestsRepeated", 64, faults([](Faults& f) { f.startRequests = 3; }), true, {0.0, 0.5, 1.0}, 2, 1, {}},
        {"CancelledBlock",
         96,
         faults([](Faults& f) {
             f.faultyBlock = 2;
             f.cancel = true;
         }),
         false,
         {0.0, 1.0 / 3},
         2,
         0,
         {},
         "xModemSend(): Receiver canceled transmission!"},
        {"UnansweredBlock",
         96,
         faults([](Faults& f) {
             f.faultyBlock = 2;
             f.silent = true;
         }),
         false,
         {0.0, 1.0 / 3},
         -3,
         0,
         {"Firmware Update Failed"},
         "xModemSend(): TIMEOUT! Transmission canceled! Controller didn't send ACK/NAK"},
        // Too short to name its block: the upload ends at once.
        {"BareAckByte",
         64,
         faults([](Faults& f) { f.bareAck = true; }),
         false,
         {0.0},
         1,
         0,
         {"Firmware Update Failed"},
         "xModemSend(): answer of 1 bytes from controller, block number missing",
         "block number missing"},
        {"EmptyImage", 0, kPlain, false, {}, 0, 0, {"Firmware Update Failed"}, {}, "No Firmware File Provided!"},
    };
    return cases;
}

class USBFirmwareUpdaterUploadTest : public USBFirmwareUpdaterTest, public ::testing::WithParamInterface<UploadCase>
{
};

TEST_P(USBFirmwareUpdaterUploadTest, EndsAsTheBootloaderAnswers)
{
    const UploadCase& c = GetParam();
    const QByteArray image = imageOf(c.size);
    // Every line goes through the installed console: the process's own streams stay empty.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    upload(image, c.faults);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(listener->finished(), std::vector<bool>{c.complete});
    EXPECT_THAT(listener->progress(), ::testing::Pointwise(::testing::DoubleEq(), c.progress));
    const auto packets = static_cast<int>(boot->packetCount());
    if (c.packets >= 0) {
        EXPECT_EQ(packets, c.packets);
    } else {
        EXPECT_GE(packets, -c.packets);
    }
    EXPECT_EQ(boot->eotCount(), c.eots);
    EXPECT_EQ(console->errors(), c.errors);
    EXPECT_EQ(listener->reasons(), c.reason.isEmpty() ? QStringList{} : QStringList{c.reason});
    EXPECT_THAT(console->standardError().join(u'\n').toStdString(), HasSubstr(c.standardError));
    EXPECT_EQ(boot->finished(), c.complete);
    if (c.complete) {
        EXPECT_EQ(boot->image(), SimulatedTorvelBootloader::padded(image));
        EXPECT_TRUE(console->lines().contains(QStringLiteral("M Firmware Update Completed")));
    } else {
        EXPECT_FALSE(console->lines().contains(QStringLiteral("M Firmware Update Completed")));
    }
    if (c.packets == 0) {
        EXPECT_EQ(boot->writeCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, USBFirmwareUpdaterUploadTest, ::testing::ValuesIn(uploadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(USBFirmwareUpdaterTest, WithoutAnOpenDeviceNothingIsSentAndTheUploadFails)
{
    USBFirmwareUpdater updater(hid, imageOf(64), listener, kFast);
    updater.run();
    EXPECT_EQ(listener->finished(), std::vector<bool>{false});
    EXPECT_EQ(console->errors(), QStringList{"Cannot Connect to Device"});
    EXPECT_EQ(boot->writeCount(), 0u);
}

// The bootloader behind a device that records each read's wait and can hold the answer back
// from the first read after a chosen packet (an answer that is not there yet).
class ReadRecordingDevice : public gantrel::connectivity::HidDevice
{
public:
    ReadRecordingDevice(std::shared_ptr<SimulatedTorvelBootloader> inner, std::size_t lateBlock)
        : HidDevice(inner->info()), m_inner(std::move(inner)), m_lateBlock(lateBlock)
    {
    }
    bool open() override { return m_inner->open(); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    int write(std::span<const std::uint8_t> report) override
    {
        if (report.size() > 1 && report[1] == USBFirmwareUpdater::SOH && ++m_packets == m_lateBlock)
            m_holdBack = true;
        return m_inner->write(report);
    }
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override
    {
        m_waits.push_back(timeoutMs);
        if (std::exchange(m_holdBack, false))
            return 0;
        return m_inner->read(buffer, timeoutMs);
    }
    const std::vector<int>& waits() const { return m_waits; }

private:
    std::shared_ptr<SimulatedTorvelBootloader> m_inner;
    std::size_t m_lateBlock;
    std::size_t m_packets = 0;
    bool m_holdBack = false;
    std::vector<int> m_waits;
};

// The first read after each packet only looks (no wait): an answer already there is taken at
// once. A look that finds none is followed by reads with the read time-out, and the upload goes
// on as before.
TEST_F(USBFirmwareUpdaterTest, TheFirstReadAfterAPacketOnlyLooks)
{
    const auto device = std::make_shared<ReadRecordingDevice>(boot, 2);
    ASSERT_TRUE(hid.deviceConnect(device));
    const QByteArray image = imageOf(3 * 32);
    USBFirmwareUpdater updater(hid, image, listener, kFast);
    updater.run();
    EXPECT_EQ(listener->finished(), std::vector<bool>{true});
    EXPECT_EQ(boot->image(), image);
    // The start request, then per block: block 1 looked, block 2 looked in vain and read, block 3
    // looked; then the EOT's answer.
    EXPECT_EQ(device->waits(), (std::vector<int>{20, 0, 0, 20, 0, 20}));
    EXPECT_EQ(boot->packetCount(), 3u);
}

// A write the device refuses ends the upload at once, naming the device, rather than waiting
// for the watchdog.
TEST_F(USBFirmwareUpdaterTest, ARefusedWriteFailsTheUploadNamingTheDevice)
{
    hid.setReportLength(20); // too short for a 37-byte packet
    upload(imageOf(64));
    EXPECT_EQ(listener->finished(), std::vector<bool>{false});
    EXPECT_EQ(console->errors(), QStringList{"Firmware Update Failed"});
    EXPECT_EQ(listener->reasons(), QStringList{"xModemSend(): Cannot write to the bootloader /dev/hidraw-torvel-bl!"});
    EXPECT_EQ(boot->packetCount(), 0u);
}

// A bootloader that checks what it received refuses, at EOT, an image its controller could not
// start, and asks for another; the updater ends such an upload as failed with the bootloader's
// hint, and the next upload of a startable image succeeds.
TEST_F(USBFirmwareUpdaterTest, AnImageTheBootloaderCannotStartIsRefusedAtTheEnd)
{
    const auto withWord = [](QByteArray image, qsizetype at, std::uint32_t value) {
        for (qsizetype i = 0; i < 4; ++i)
            image[at + i] = static_cast<char>(value >> (8 * i));
        return image;
    };
    const QByteArray startable = SimulatedTorvelBootloader::startableImage(64 * 1024);
    struct Case
    {
        const char* name;
        QByteArray image;
    };
    const std::vector<Case> refused{
        {"random bytes", imageOf(64 * 1024)},
        {"stack outside RAM", withWord(startable, 0, 0x10000000)},
        {"reset handler not Thumb", withWord(startable, 4, 0x08004100)},
        {"reset handler beyond the image", withWord(startable, 4, 0x08004001 + 64 * 1024)},
    };
    boot->setChecksImage(true);
    ASSERT_TRUE(hid.deviceConnect(boot));
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].name);
        listener = std::make_shared<Listener>();
        console = std::make_shared<Console>();
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
        USBFirmwareUpdater updater(hid, refused[i].image, listener, kFast);
        updater.run();
        EXPECT_EQ(listener->finished(), std::vector<bool>{false});
        EXPECT_EQ(console->errors(),
                  (QStringList{"Receiver CANCELED transmission, make sure to have selected a correct binary",
                               "Firmware Update Failed"}));
        EXPECT_EQ(listener->reasons(),
                  QStringList{"Receiver CANCELED transmission, make sure to have selected a correct binary"});
        EXPECT_EQ(boot->refusedCount(), static_cast<int>(i + 1));
        EXPECT_FALSE(boot->finished());
    }

    listener = std::make_shared<Listener>();
    USBFirmwareUpdater updater(hid, startable, listener, kFast);
    updater.run();
    EXPECT_EQ(listener->finished(), std::vector<bool>{true});
    EXPECT_TRUE(boot->finished());
    EXPECT_EQ(boot->image(), startable);
    EXPECT_EQ(boot->refusedCount(), static_cast<int>(refused.size()));
}

// The unit tells nothing of its flash size, so the updater sends what it is given; the
// bootloader cancels at the first block past its application flash (496 KiB), so an image far
// larger than the flash costs no more packets than one a byte too large.
TEST_F(USBFirmwareUpdaterTest, TheBootloaderCancelsAtTheFirstBlockPastItsFlash)
{
    constexpr qsizetype flash = SimulatedTorvelBootloader::kApplicationSize;
    constexpr std::size_t flashBlocks = flash / 32;
    const struct
    {
        const char* name;
        qsizetype size;
        bool taken;
    } cases[] = {
        {"fits exactly", flash, true},
        {"one byte over", flash + 1, false},
        {"far over", 16 * 1024 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot = std::make_shared<SimulatedTorvelBootloader>();
        boot->setKeepPackets(false);
        listener = std::make_shared<Listener>();
        console = std::make_shared<Console>();
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
        const QByteArray image = imageOf(c.size);
        upload(image);
        EXPECT_EQ(listener->finished(), std::vector<bool>{c.taken});
        EXPECT_EQ(boot->finished(), c.taken);
        if (c.taken) {
            EXPECT_EQ(boot->packetCount(), flashBlocks);
            EXPECT_EQ(boot->image(), image);
        } else {
            EXPECT_EQ(boot->packetCount(), flashBlocks + 1) << "nothing sent after the cancel";
            EXPECT_EQ(boot->eotCount(), 0);
            EXPECT_EQ(console->errors(), QStringList{});
            EXPECT_EQ(listener->reasons(), QStringList{"xModemSend(): Receiver canceled transmission!"});
        }
    }
}

// Plugged on the bus, the simulated bootloader is announced as the Torvel bootloader, and the
// device the scanner hands over takes the upload.
TEST_F(USBFirmwareUpdaterTest, ThePluggedBootloaderIsFoundByTheScannerAndTakesTheUpload)
{
    using gantrel::connectivity::DeviceManager;
    using gantrel::connectivity::HidDevice;
    using gantrel::connectivity::USBDeviceType;
    struct Consumer : gantrel::connectivity::HidDeviceConsumer
    {
        explicit Consumer(UsbHidModel& model) : hid(model) {}
        void handleDiscovered(const std::shared_ptr<HidDevice>& device) override
        {
            if (USBDeviceType::of(device->getVendorId(), device->getProductId()) == USBDeviceType::BRENNA_TORVEL_BL)
                found = hid.deviceConnect(device);
        }
        void handleLost(const std::shared_ptr<HidDevice>&) override { hid.deviceDisconnect(); }
        UsbHidModel& hid;
        bool found = false;
    };
    gantrel::test::FakeUsbBus bus;
    DeviceManager::Dependencies deps;
    deps.enumerateUsb = [] { return gantrel::connectivity::usb::UsbDeviceList{}; };
    deps.startHid = [] { return true; };
    deps.enumerateHid = [&] { return bus.enumerateHid(); };
    deps.makeHidDevice = [&](const HidDevice::Info& info) -> std::shared_ptr<HidDevice> {
        return info.path == boot->getPath() ? boot : nullptr;
    };
    deps.timings = {0ms, 0ms, 0ms, 0ms};
    DeviceManager scanner(deps, false);
    Consumer consumer(hid);
    scanner.addHidDeviceConsumer(&consumer, {USBDeviceType::BRENNA_TORVEL_BL});

    boot->plugInto(bus);
    scanner.runCycle();
    ASSERT_TRUE(consumer.found);
    const QByteArray image = imageOf(100);
    USBFirmwareUpdater updater(hid, image, listener, kFast);
    updater.run();
    EXPECT_EQ(listener->finished(), std::vector<bool>{true});
    EXPECT_EQ(boot->image(), SimulatedTorvelBootloader::padded(image));

    boot->unplugFrom(bus);
    scanner.runCycle();
    EXPECT_FALSE(boot->isOpen());
    scanner.removeConsumer(&consumer);
}

} // namespace
