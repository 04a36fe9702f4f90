// The display module against a simulated display: status and error frames into records and
// keys, the production data read on connection (control mapping only from firmware 2.0-RC1),
// the stored hardware version fixed only for the listed GLIMRA_HUB boards, restart commands,
// and the serial DFU bootloader: detection, version, abort on restart, flashing.
#include "../battery/ModuleOnBike.h"

#include "support/quorra/SimulatedDfuPeer.h"
#include "support/quorra/SimulatedDisplay.h"

#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/QuorraKeys.h"
#include "utility/ProgressNotifier.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QuorraKeys;
using gantrel::quorra::QuorraModule;
using gantrel::quorra::display::parameters::DisplayParam;
using gantrel::quorra::display::Display;
using gantrel::quorra::display::DisplayErrorFlag;
using gantrel::quorra::display::DisplayErrors;
using gantrel::quorra::display::DisplayProperty;
using gantrel::quorra::display::DisplayStatus;
using gantrel::quorra::parameters::Parameters;

constexpr std::uint32_t kPcbSerial1 = 0x26;
constexpr std::uint32_t kHwVersion = 0x12;

std::vector<std::uint8_t> bytes(const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return {b.begin(), b.end()};
}

class DisplayTest : public ModuleOnBike<Display, SimulatedDisplay>
{
protected:
    // A display on a fresh bike, left once its production data read is over.
    void buildDisplay(SimulatedDisplay::Options options = {})
    {
        if (m_module)
            m_module->removeAllSubscribers(this);
        m_module.reset();
        m_bike.reset();
        m_parameters = std::make_shared<Published<Parameters>>();
        build(
            [this, p = m_parameters](Display &d) {
                d.setTimings(m_timings);
                d.registerSubscriber<Parameters>(this, DisplayProperty::PARAMETERS(),
                                                 [p](const Parameters &v) { p->add(v); });
            },
            options);
        ASSERT_TRUE(eventually([&] { return m_parameters->size() > 0; }));
    }

    std::shared_ptr<Published<Parameters>> m_parameters;
    QuorraModule::Timings m_timings = kFast;
};

TEST_F(DisplayTest, StatusAndErrorFramesArePublished)
{
    buildDisplay();
    Published<DisplayStatus> status;
    Published<DisplayErrors> errors;
    collect(DisplayProperty::STATUS(), status);
    collect(DisplayProperty::ERRORS(), errors);

    const auto frame = bytes("018584007800e40c");
    ASSERT_TRUE(m_sim->sendFrame(CANID::DispStatus, frame));
    // Firmware 2.0-RC1: the split layout.
    const DisplayStatus expected(frame, 0x02000100);
    ASSERT_TRUE(eventually([&] { return !status.values().empty() && status.values().back() == expected; }));
    ASSERT_NE(m_module->getDisplayStatus(), nullptr);
    EXPECT_EQ(*m_module->getDisplayStatus(), expected);
    EXPECT_DOUBLE_EQ(m_module->getDisplayStatus()->getCtrlVoltage(), 3.3);

    ASSERT_TRUE(m_sim->sendFrame(CANID::DispErrFlags, bytes("0100000000001000")));
    ASSERT_TRUE(eventually([&] { return !errors.values().empty(); }));
    const auto flags = errors.values().back().getFlags();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags.at(0).first, QStringLiteral("604501")); // the module type of the heart-beat
    EXPECT_EQ(flags.at(1).second, DisplayErrorFlag::DispErrCANBusOff);

    // A short status frame is dropped; the record stays.
    const auto published = status.size();
    ASSERT_TRUE(m_sim->sendFrame(CANID::DispStatus, bytes("01858400")));
    settle(); // the frame has been handled
    EXPECT_EQ(status.size(), published);
    EXPECT_EQ(*m_module->getDisplayStatus(), expected);
}

TEST_F(DisplayTest, ConnectionReadsSerialNumberAndRemote)
{
    buildDisplay();
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("1234567891234567"));
    EXPECT_EQ(m_module->getControlType(), Display::ControlType::ROAD);
    EXPECT_EQ(m_module->getControlMapping(), Display::ControlMapping::FERROW);

    // Before 2.0-RC1 the mapping is not asked for.
    buildDisplay({.fwVersion = 0x01090000, .controlType = 3});
    EXPECT_EQ(m_module->getControlType(), Display::ControlType::MODE);
    EXPECT_FALSE(m_module->getControlMapping());
    EXPECT_TRUE(m_sim->requestsFor(0x2D).empty());
    EXPECT_FALSE(m_sim->requestsFor(0x0F).empty());
}

TEST_F(DisplayTest, ReconnectionForgetsTheRemoteUntilItIsReadAgain)
{
    m_timings.connectionWindowMs = 300;
    m_timings.batchWaitPerRequestMs = 1000;
    buildDisplay({.hwVersion = 8});
    ASSERT_EQ(m_module->getControlType(), Display::ControlType::ROAD);

    m_sim->stop();
    ASSERT_TRUE(eventually([&] {
        m_module->updateConnected();
        return m_module->getState() == gantrel::quorra::ModuleState::DISCONNECTED;
    }));
    ASSERT_TRUE(m_module->waitUntilQuiet());
    // Kept while disconnected.
    EXPECT_EQ(m_module->getControlType(), Display::ControlType::ROAD);

    m_sim->module().setValue(0x0F, "H", {4});
    m_sim->module().setAnswerDelay(300ms);
    m_sim->start();
    ASSERT_TRUE(eventually([&] { return m_module->isAppConnected(); }));
    ASSERT_TRUE(m_module->waitUntilQuiet());
    EXPECT_FALSE(m_module->getControlType());
    EXPECT_FALSE(m_module->getControlMapping());
    EXPECT_TRUE(eventually([&] { return m_module->getControlType() == Display::ControlType::ROAD_NEW; }));
    EXPECT_EQ(m_module->getControlMapping(), Display::ControlMapping::FERROW);
}

TEST_F(DisplayTest, HardwareVersionIsFixedOnlyForTheListedBoards)
{
    struct Case
    {
        const char *name;
        int typeCode;
        int hwVersion;
        std::int64_t pcbSerial1;
        bool read, written;
    };
    for (const Case &c :
         {Case{"listed board", 4, 7, 7569, true, true}, Case{"other listed board", 4, 3, 7336, true, true},
          Case{"other board", 4, 7, 7570, true, false}, Case{"version 8", 4, 8, 7569, false, false},
          Case{"harth hub", 10, 7, 7574, false, false}}) {
        SCOPED_TRACE(c.name);
        buildDisplay({.hwVersion = c.hwVersion, .typeCode = c.typeCode, .pcbSerial1 = c.pcbSerial1});
        if (HasFatalFailure())
            return;
        const auto reads = m_sim->requestsFor(kPcbSerial1);
        EXPECT_EQ(!reads.empty(), c.read);
        std::vector<SimulatedDisplay::Request> writes;
        for (const auto &r : m_sim->requestsFor(kHwVersion))
            if (r.write)
                writes.push_back(r);
        ASSERT_EQ(writes.size(), c.written ? 1u : 0u);
        if (c.written) {
            EXPECT_TRUE(writes[0].authenticated);
            ASSERT_FALSE(writes[0].data.empty());
            EXPECT_EQ(writes[0].data[0], 8);
        }
    }
}

TEST_F(DisplayTest, RestartInApplicationExecutesItsCommand)
{
    buildDisplay();
    m_sim->clearRecords();
    m_module->restart(true);
    m_module->restart(false);
    ASSERT_TRUE(eventually([&] { return m_sim->requests().size() >= 2; }));
    // Frames may be dispatched out of order on the simulated side.
    std::vector<std::uint32_t> ids;
    for (const auto &r : m_sim->requests()) {
        ids.push_back(r.id);
        EXPECT_TRUE(r.authenticated);
        EXPECT_FALSE(r.write);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x01, 0x02})); // Restart, Go2BL
    // Not in its bootloader: no bootloader version.
    EXPECT_FALSE(m_module->getBootloaderFWVersion());
}

// Without the key set an authenticated request is not sent: the first refusal is an error that
// names the request, the ones after it are debug lines (a polling page would repeat it).
TEST_F(DisplayTest, WithoutKeysAnAuthenticatedRequestIsRefusedWithOneError)
{
    buildDisplay();
    m_sim->clearRecords();
    QuorraKeys::resetForTesting();
    m_console->clear();
    EXPECT_FALSE(m_module->executeParameter(DisplayParam::EventLogErase));
    EXPECT_FALSE(m_module->executeParameter(DisplayParam::EventLogErase));
    const QStringList errors =
        m_console->lines().filter(QRegularExpression(QStringLiteral("^E Quorra keys not loaded: ")));
    ASSERT_EQ(errors.size(), 1) << m_console->lines().join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not sent (Keys Not Initialized)"))) << errors[0].toStdString();
    EXPECT_EQ(m_console->lines().filter(QStringLiteral("Debug>> Quorra keys not loaded: ")).size(), 1);
    EXPECT_TRUE(m_sim->requestsFor(0x2F).empty());
}

class RecordingNotifier : public utility::ProgressNotifier
{
public:
    void updateFinished(bool complete) override { finished.push_back(complete); }
    void updateProgress(double) override {}
    std::vector<bool> finished;
};

TEST(DisplayBootloaderTest, SerialBootloaderIsDetectedAbortedAndFlashed)
{
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    connectivity::DeviceManager::setInstance(
        std::make_unique<connectivity::DeviceManager>(connectivity::DeviceManager::Dependencies{}, false));
    {
        SimulatedDfuPeer peer;
        auto device = std::make_shared<connectivity::SerialDevice>(peer.devicePath(), "HMI",
                                                                   connectivity::USBDeviceType::QUORRA_HMI_BL,
                                                                   connectivity::SerialDevice::Timings{0ms, 0ms, 0, 2ms});
        auto display = QuorraModule::create<Display>();
        EXPECT_FALSE(display->isBootloaderConnected());
        EXPECT_FALSE(display->getBootloaderFWVersion());
        display->getDfuBootloader()->setSerialDevice(device);
        ASSERT_TRUE(eventually([&] { return display->isBootloaderConnected(); }));
        // The version differed from the module's: the state was brought up to date at once.
        EXPECT_EQ(display->getState(), gantrel::quorra::ModuleState::BL_CONNECTED);
        ASSERT_TRUE(display->waitUntilQuiet());
        EXPECT_EQ(display->getBootloaderFWVersion(), 0x01058000u);
        // The hardware type follows once the bootloader's probe has answered, at the next tick
        // of the system's timer (called here by hand).
        EXPECT_TRUE(eventually([&] {
            display->updateConnected();
            return display->waitUntilQuiet() && display->getType() == ModuleType::GLIMRA_HUB;
        }));

        // In its bootloader both restarts abort the transfer.
        display->restart(true);
        ASSERT_TRUE(eventually([&] { return peer.requests(0x0C) == 1; }));
        display->restart(false);
        ASSERT_TRUE(eventually([&] { return peer.requests(0x0C) == 2; }));

        std::vector<std::uint8_t> image(3000);
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint8_t>(i * 7);
        const std::vector<std::uint8_t> init{1, 2, 3, 4, 5};
        RecordingNotifier ok;
        EXPECT_TRUE(display->flashFirmware(image, init, ok));
        EXPECT_EQ(ok.finished, std::vector<bool>{true});
        EXPECT_EQ(peer.firmware(), QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size())));
        EXPECT_EQ(peer.requests(0x0C), 2);

        // A refused transfer is aborted and reported as failed.
        peer.setRejection(0x01, 0x03);
        RecordingNotifier failed;
        EXPECT_FALSE(display->flashFirmware(image, init, failed));
        EXPECT_EQ(failed.finished, std::vector<bool>{false});
        EXPECT_TRUE(eventually([&] { return peer.requests(0x0C) == 3; }));

        display->getDfuBootloader()->handleLost(device);
        EXPECT_FALSE(display->isBootloaderConnected());
        EXPECT_FALSE(display->getBootloaderFWVersion());
        display.reset();
    }
    connectivity::DeviceManager::setInstance(nullptr);
    utility::OutputConsole::resetForTesting();
}

} // namespace
} // namespace gantrel::test::quorra
