// The upload on its own thread: the listener hears it there, and a stop or the updater's end
// during the upload ends it as failed and joins the thread.
#include "arvion/firmwareupdate/USBFirmwareUpdater.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "connectivity/UsbHidModel.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>
#include <thread>

using gantrel::arvion::firmwareupdate::USBFirmwareUpdater;
using gantrel::connectivity::UsbHidModel;
using gantrel::test::eventually;
using gantrel::test::arvion::SimulatedTorvelBootloader;
using gantrel::utility::OutputConsole;
using gantrel::utility::WorkerThread;
using namespace std::chrono_literals;

namespace {

class Console : public OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString& text) override { add(text); }
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
    QStringList errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    void add(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_errors.append(line);
    }
    mutable std::mutex m_mutex;
    QStringList m_errors;
};

// Records the outcome and the threads the calls came on.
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
    void updateProgress(double) override
    {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
    }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        m_finished.push_back(complete);
    }
    std::vector<bool> finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<bool> m_finished;
    std::vector<std::thread::id> m_threads;
    QStringList m_reasons;
};

struct USBFirmwareUpdaterThreadTest : ::testing::Test
{
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
        hid.setReportLength(38);
        hid.setReadTimeout(20);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    // A bootloader that never answers the third block, with the real watchdog, so the upload
    // stays in its quiet resends until it is stopped.
    void connectHangingAtBlockThree()
    {
        SimulatedTorvelBootloader::Faults faults;
        faults.faultyBlock = 3;
        faults.silent = true;
        boot->setFaults(faults);
        ASSERT_TRUE(hid.deviceConnect(boot));
    }
    bool blockThreeSent() const { return boot->packetCount() >= 3; }

    std::shared_ptr<Console> console = std::make_shared<Console>();
    std::shared_ptr<SimulatedTorvelBootloader> boot = std::make_shared<SimulatedTorvelBootloader>();
    UsbHidModel hid;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    const QByteArray image = QByteArray(32 * 100, '\x5A');
};

TEST_F(USBFirmwareUpdaterThreadTest, TheUploadRunsAndReportsOnItsOwnThread)
{
    ASSERT_TRUE(hid.deviceConnect(boot));
    USBFirmwareUpdater updater(hid, image, listener);
    ASSERT_TRUE(updater.start());
    EXPECT_FALSE(updater.start());
    updater.join();

    EXPECT_EQ(listener->finished(), std::vector<bool>{true});
    EXPECT_EQ(updater.state(), 0);
    EXPECT_EQ(boot->image(), image);
    const auto threads = listener->threads();
    ASSERT_FALSE(threads.empty());
    for (const auto id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, threads.front());
    }
}

// A stop while the updater writes and reads ends the upload as failed, once, well before the
// watchdog would: stop() from another thread, the updater going away, or a stop request to the
// worker thread that runs it.
TEST_F(USBFirmwareUpdaterThreadTest, AStopDuringTheUploadEndsItAsFailed)
{
    enum class Stop { Call, Destructor, OuterThread };
    for (const Stop how : {Stop::Call, Stop::Destructor, Stop::OuterThread}) {
        SCOPED_TRACE(static_cast<int>(how));
        boot = std::make_shared<SimulatedTorvelBootloader>();
        const auto heard = std::make_shared<Listener>();
        connectHangingAtBlockThree();
        {
            USBFirmwareUpdater updater(hid, image, heard);
            WorkerThread outer;
            if (how == Stop::OuterThread)
                outer = WorkerThread("upload", [&] { updater.run(); });
            else
                ASSERT_TRUE(updater.start());
            ASSERT_TRUE(eventually([&] { return blockThreeSent(); }));
            if (how == Stop::Call) {
                std::thread stopper([&] { updater.stop(); });
                stopper.join();
                EXPECT_EQ(updater.state(), 0);
            } else if (how == Stop::OuterThread) {
                outer.requestStop();
                outer.join();
                EXPECT_EQ(updater.state(), 0);
            }
        }
        EXPECT_EQ(heard->finished(), std::vector<bool>{false});
        EXPECT_EQ(heard->reasons(), QStringList{QStringLiteral("xModemSend(): Transmission interrupted!")});
        EXPECT_FALSE(boot->finished());
    }
    EXPECT_EQ(console->errors().filter(QStringLiteral("Firmware Update Failed")).size(), 3);
    EXPECT_TRUE(console->errors().filter(QStringLiteral("TIMEOUT")).isEmpty());
}

// Each answer for the block whose code is neither ACK, NAK nor CAN makes the updater send the
// block again and restart the watchdog, so only counting those resends ends an upload to a
// bootloader that answers so forever. With the real watchdog, the upload fails after ten sends
// of the block, NAKs before them counted alike, long before any watchdog could fire.
TEST_F(USBFirmwareUpdaterThreadTest, AnswersWithAnUnknownCodeEndTheUploadAfterTenSends)
{
    struct Case
    {
        int naks;
        int code;
    };
    for (const Case c : {Case{0, 0x00}, Case{6, 0x00}, Case{0, 0x42}}) {
        SCOPED_TRACE(testing::Message() << c.naks << " NAKs, code " << c.code);
        console = std::make_shared<Console>();
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
        boot = std::make_shared<SimulatedTorvelBootloader>();
        boot->setKeepPackets(false);
        SimulatedTorvelBootloader::Faults faults;
        faults.faultyBlock = 2;
        faults.naks = c.naks;
        faults.otherCode = c.code;
        boot->setFaults(faults);
        ASSERT_TRUE(hid.deviceConnect(boot));
        const auto heard = std::make_shared<Listener>();
        USBFirmwareUpdater updater(hid, image, heard);
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(updater.start());
        const bool ended = eventually([&] { return !heard->finished().empty(); }, 2500ms);
        const auto took = std::chrono::steady_clock::now() - begin;
        updater.stop();

        ASSERT_TRUE(ended) << boot->packetCount() << " packets and no end";
        EXPECT_LT(took, 2500ms);
        EXPECT_EQ(heard->finished(), std::vector<bool>{false});
        EXPECT_EQ(boot->packetCount(), 1u + 10u);
        EXPECT_EQ(boot->eotCount(), 0);
        const QString text = QStringLiteral("xModemSend(): Too many errors caught. Transmission canceled! "
                                            "Controller answered 0x%1, neither ACK, NAK nor CAN")
                                 .arg(c.code, 2, 16, QLatin1Char('0'));
        EXPECT_EQ(heard->reasons(), QStringList{text});
        EXPECT_EQ(console->errors(), QStringList{QStringLiteral("Firmware Update Failed")});
    }
}

} // namespace
