// The unit's firmware upload through its bootloader: the wait for the bootloader device after
// the restart ends as soon as the manager reports it, and the image reaches the bootloader byte
// for byte; a bootloader that comes after the wait finds the upload failed; a stop of the run
// that calls it ends it before the restart and before the transfer.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelManager.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using gantrel::arvion::torvel::Torvel;
using gantrel::arvion::torvel::TorvelManager;
using gantrel::test::eventually;
using gantrel::test::arvion::PluggedTorvelUnit;
using gantrel::test::arvion::SimulatedTorvelBootloader;
using gantrel::utility::OutputConsole;
using gantrel::utility::WorkerThread;

class RecordingNotifier : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_last = fraction;
    }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        ++m_finishedCount;
        m_finished = complete;
        m_changed.notify_all();
    }
    std::optional<bool> waitFinished(std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_finished.has_value(); });
        return m_finished;
    }
    int finishedCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_finishedCount;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<bool> m_finished;
    int m_finishedCount = 0;
    double m_last = 0.0;
};

QByteArray imageOf(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return image;
}

class TorvelFirmwareUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    std::shared_ptr<Torvel> model(std::chrono::milliseconds bootloaderWait)
    {
        Torvel::Timings timings;
        timings.bootloaderWait = bootloaderWait;
        return manager.create(timings, {});
    }

    // Runs the upload on a worker as the unit updater does; `stopFirst` asks it to stop before.
    void upload(const std::shared_ptr<Torvel>& torvel, const QByteArray& image, bool stopFirst = false)
    {
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        worker = WorkerThread("uploadCaller", [torvel, image, started, this] {
            started.wait();
            torvel->updateFirmwareUSB(image, notifier);
            returned = true;
        });
        if (stopFirst)
            worker.requestStop();
        go.set_value();
    }

    std::shared_ptr<gantrel::test::quorra::CapturingConsole> console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>();
    TorvelManager manager;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::atomic<bool> returned{false};
    WorkerThread worker;
};

TEST_F(TorvelFirmwareUploadTest, BootloaderReportedAfterTheRestartTakesTheImage)
{
    const auto torvel = model(5000ms);
    const QByteArray image = imageOf(1000);
    upload(torvel, image);
    // The unit shows its bootloader a little after the restart.
    std::this_thread::sleep_for(100ms);
    const auto bootloader = std::make_shared<SimulatedTorvelBootloader>();
    manager.handleDiscovered(bootloader);
    ASSERT_TRUE(torvel->getStatus().isBootloaderUSBConnected());

    ASSERT_EQ(notifier->waitFinished(), std::optional<bool>(true));
    EXPECT_EQ(bootloader->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_TRUE(bootloader->finished());
    EXPECT_EQ(notifier->finishedCount(), 1);
    EXPECT_TRUE(console->lines().contains(QStringLiteral("M Update Torvel software - USB")));
    EXPECT_FALSE(console->lines().contains(QStringLiteral("E Bootloader Detection Timeout")));
}

TEST_F(TorvelFirmwareUploadTest, BootloaderAlreadyShownUploadsWithoutWaiting)
{
    const auto torvel = model(60000ms);
    const auto bootloader = std::make_shared<SimulatedTorvelBootloader>();
    manager.handleDiscovered(bootloader);
    const QByteArray image = imageOf(64);
    upload(torvel, image);
    ASSERT_EQ(notifier->waitFinished(), std::optional<bool>(true)) << "a wait of 60 s would have run out";
    EXPECT_EQ(bootloader->image(), SimulatedTorvelBootloader::padded(image));
}

TEST_F(TorvelFirmwareUploadTest, BootloaderAfterTheWaitFindsTheUploadFailed)
{
    const auto torvel = model(150ms);
    upload(torvel, imageOf(100));
    ASSERT_EQ(notifier->waitFinished(), std::optional<bool>(false));
    ASSERT_TRUE(eventually([&] { return returned.load(); }));
    const QStringList lines = console->lines();
    const auto timeout = lines.indexOf(QStringLiteral("E Bootloader Detection Timeout"));
    ASSERT_GE(timeout, 0) << lines.join('\n').toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("E Software Update Failed")), timeout);

    const auto bootloader = std::make_shared<SimulatedTorvelBootloader>();
    manager.handleDiscovered(bootloader);
    worker.join();
    EXPECT_TRUE(bootloader->packets().empty()) << "nothing is sent once the upload failed";
    EXPECT_EQ(notifier->finishedCount(), 1);
}

TEST_F(TorvelFirmwareUploadTest, StopOfTheRunEndsItBeforeTheTransfer)
{
    struct Case
    {
        const char* name;
        bool bootloaderFirst; // shown before the call: only the transfer is left to skip
    };
    for (const Case c : {Case{"waiting for the bootloader", false}, Case{"bootloader shown", true}}) {
        SCOPED_TRACE(c.name);
        TorvelManager own;
        Torvel::Timings timings;
        timings.bootloaderWait = 60000ms;
        const auto torvel = own.create(timings, {});
        auto recorder = std::make_shared<RecordingNotifier>();
        const auto bootloader = std::make_shared<SimulatedTorvelBootloader>();
        if (c.bootloaderFirst)
            own.handleDiscovered(bootloader);
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        WorkerThread caller("uploadCaller", [torvel, recorder, started] {
            started.wait();
            torvel->updateFirmwareUSB(imageOf(256), recorder);
        });
        caller.requestStop();
        go.set_value();
        caller.join(); // far shorter than the 60 s wait
        EXPECT_EQ(recorder->waitFinished(0ms), std::optional<bool>(false));
        if (!c.bootloaderFirst)
            own.handleDiscovered(bootloader);
        EXPECT_TRUE(bootloader->packets().empty());
        EXPECT_EQ(bootloader->writeCount(), 0u);
        EXPECT_EQ(recorder->finishedCount(), 1);
    }
}

// The whole hand-over on the scanner: [5,1] makes the unit leave and its bootloader appear, the
// upload goes to the bootloader, and the unit comes back in its application.
TEST_F(TorvelFirmwareUploadTest, RestartHandsTheUnitToItsBootloaderAndBack)
{
    PluggedTorvelUnit plugged;
    plugged.setRestartIntoBootloader(true);
    plugged.plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged.isApplicationConnected(); }));
    const QByteArray image = imageOf(2000);
    upload(plugged.torvel(), image);
    ASSERT_EQ(notifier->waitFinished(), std::optional<bool>(true));
    EXPECT_EQ(plugged.unit().receivedFrames(5, 1).size(), 1u);
    ASSERT_NE(plugged.bootloader(), nullptr);
    EXPECT_EQ(plugged.bootloader()->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_TRUE(eventually([&] { return plugged.isApplicationConnected() && !plugged.isBootloaderConnected(); }));
}

// An empty image is refused before the unit is restarted: nothing would ever be sent to the
// bootloader it waits in.
TEST_F(TorvelFirmwareUploadTest, AnEmptyImageIsRefusedBeforeTheRestart)
{
    PluggedTorvelUnit::Options options;
    options.linkTimings.answer = 50ms; // the unanswered read-out passes quickly
    PluggedTorvelUnit plugged(options);
    plugged.setRestartIntoBootloader(true);
    plugged.plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged.isApplicationConnected(); }));
    const auto torvel = plugged.torvel();
    upload(torvel, QByteArray());
    worker.join();
    EXPECT_EQ(notifier->waitFinished(0ms), std::optional<bool>(false));
    EXPECT_EQ(notifier->finishedCount(), 1);
    const QStringList lines = console->lines();
    const auto refusal = lines.indexOf(QStringLiteral("E No Firmware File Provided!"));
    ASSERT_GE(refusal, 0) << lines.join('\n').toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("E Software Update Failed")), refusal);
    // A request queued now reaches the unit after anything written before it.
    plugged.unit().setAnswer(6, 1, QByteArray(40, '\0'));
    EXPECT_TRUE(torvel->readSystemInfoData().get());
    EXPECT_TRUE(plugged.unit().receivedFrames(5, 1).empty()) << "no restart";
    EXPECT_TRUE(plugged.isApplicationConnected());
    EXPECT_EQ(plugged.bootloader(), nullptr);
}

TEST_F(TorvelFirmwareUploadTest, StopBeforeTheRestartSendsNoRestart)
{
    PluggedTorvelUnit::Options options;
    options.linkTimings.answer = 50ms; // the unanswered read-out passes quickly
    PluggedTorvelUnit plugged(options);
    plugged.setRestartIntoBootloader(true);
    plugged.plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged.isApplicationConnected(); }));
    const auto torvel = plugged.torvel();
    upload(torvel, imageOf(100), true);
    worker.join();
    EXPECT_EQ(notifier->waitFinished(0ms), std::optional<bool>(false));
    // A request queued now reaches the unit after anything written before it.
    plugged.unit().setAnswer(6, 1, QByteArray(40, '\0'));
    EXPECT_TRUE(torvel->readSystemInfoData().get());
    EXPECT_TRUE(plugged.unit().receivedFrames(5, 1).empty());
    EXPECT_TRUE(plugged.isApplicationConnected());
    EXPECT_EQ(plugged.bootloader(), nullptr);
}

} // namespace
