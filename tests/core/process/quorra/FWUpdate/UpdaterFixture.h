#pragma once
// What the firmware updater's suites share: bundle key material for the run, bundle files made
// with the command-line tools, a caller that records what it hears, and updaters with a temporary
// working folder, a settable clock and a recording uploader.
#include "core/process/FWUpdate/DeviceEvent.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "support/quorra/BundleFactory.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace gantrel::core::process::FWUpdate::test {

using gantrel::test::quorra::BundleFactory;
using gantrel::test::quorra::BundleKeyMaterial;
using gantrel::test::quorra::CapturingConsole;
using State = QorFWUpdater::State;
using Result = QorFWUpdater::FWUpdateResult;

// Records every call of the updater; waits for a state.
class RecordingCaller : public QorFirmwareUpdateCaller
{
public:
    explicit RecordingCaller(bool cloudReporter = true) : m_cloudReporter(cloudReporter) {}

    void handleDeviceProgress(quorra::DeviceRole role, double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_deviceProgress[role].push_back(fraction);
        m_deviceEvents[role].push_back(DeviceEvent::progress(fraction));
    }
    void handleDeviceResult(quorra::DeviceRole role, bool success) override
    {
        std::lock_guard lock(m_mutex);
        m_deviceResults[role].push_back(success);
        m_deviceEvents[role].push_back(DeviceEvent::result(success));
    }
    std::vector<double> deviceProgress(quorra::DeviceRole role) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_deviceProgress.find(role);
        return it == m_deviceProgress.end() ? std::vector<double>{} : it->second;
    }
    std::vector<bool> deviceResults(quorra::DeviceRole role) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_deviceResults.find(role);
        return it == m_deviceResults.end() ? std::vector<bool>{} : it->second;
    }
    // The module's progress and results in the order they came.
    std::vector<DeviceEvent> deviceEvents(quorra::DeviceRole role) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_deviceEvents.find(role);
        return it == m_deviceEvents.end() ? std::vector<DeviceEvent>{} : it->second;
    }
    void handleFirmwareDownloadProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(fraction);
    }
    void handleFirmwareDownloadResult(bool success) override
    {
        std::lock_guard lock(m_mutex);
        m_downloadResults.push_back(success);
    }
    void handleUpdaterState(State state) override
    {
        if (onState)
            onState(state);
        std::lock_guard lock(m_mutex);
        m_states.push_back(state);
        m_changed.notify_all();
    }
    // Runs on the updater's thread before the state is recorded.
    std::function<void(State)> onState;
    bool isCloudReporter() const override { return m_cloudReporter; }

    bool waitFor(State state, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit,
                                  [&] { return std::find(m_states.begin(), m_states.end(), state) != m_states.end(); });
    }
    std::vector<State> states() const
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::vector<double> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::vector<bool> downloadResults() const
    {
        std::lock_guard lock(m_mutex);
        return m_downloadResults;
    }

private:
    const bool m_cloudReporter;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_states;
    std::vector<double> m_progress;
    std::vector<bool> m_downloadResults;
    std::map<quorra::DeviceRole, std::vector<double>> m_deviceProgress;
    std::map<quorra::DeviceRole, std::vector<bool>> m_deviceResults;
    std::map<quorra::DeviceRole, std::vector<DeviceEvent>> m_deviceEvents;
};

// Uploads as they would go to the object store.
struct RecordingUploader
{
    struct Upload
    {
        QString content;
        QString name;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Upload> uploads;

    std::function<bool(const QString&, const QString&)> function()
    {
        return [this](const QString& content, const QString& name) {
            std::lock_guard lock(mutex);
            uploads.push_back({content, name});
            arrived.notify_all();
            return true;
        };
    }
    bool waitForOne(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, limit, [&] { return !uploads.empty(); });
    }
};

class UpdaterFixture : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_material = new BundleKeyMaterial(BundleFactory::generateKeyMaterial()); }
    static void TearDownTestSuite()
    {
        delete s_material;
        s_material = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        const QString deployment = m_dir.filePath(QStringLiteral("deployment.properties"));
        QFile f(deployment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BundleFactory::deploymentText(*s_material));
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(deployment).constData(), 0600), 0);
        utility::Secrets::setFilePathForTesting(deployment);
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("cache")));
        m_motorApp = BundleFactory::randomBytes(3000);
        m_motorBl = BundleFactory::randomBytes(700);
        m_motorBlu = BundleFactory::randomBytes(500);
        m_tsApp = BundleFactory::randomBytes(1200);
    }
    void TearDown() override
    {
        // A run's report upload goes on on the shared pool after the run ended; it calls the
        // fixture's uploader, which goes with the fixture.
        QThreadPool::globalInstance()->waitForDone();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
        utility::OutputConsole::resetForTesting();
    }

    QString cacheFolder() const { return m_dir.filePath(QStringLiteral("cache")); }

    // The update's waits, shortened; each keeps its role (a heart-beat wait outlasts a period
    // of the simulated modules, the capture's waits the module's reaction).
    static QorFWUpdater::Timings fastTimings()
    {
        QorFWUpdater::Timings t;
        t.heartBeatWait = std::chrono::milliseconds(150);
        t.bootloaderCatchLimit = std::chrono::milliseconds(1500);
        t.catchRestartPause = std::chrono::milliseconds(30);
        t.catchHeartBeatWait = std::chrono::milliseconds(120);
        t.confirmationWait = std::chrono::milliseconds(3000);
        t.commandStopPause = std::chrono::milliseconds(20);
        t.deleteConfigPause = std::chrono::milliseconds(20);
        t.writeBackPause = std::chrono::milliseconds(20);
        t.motorToBootloaderWait = std::chrono::milliseconds(60);
        t.batteryReturnLimit = std::chrono::milliseconds(1500);
        t.tsWritePause = std::chrono::milliseconds(10);
        t.displayRestartPause = std::chrono::milliseconds(40);
        t.displayBootloaderPoll = std::chrono::milliseconds(40);
        t.displayVersionLimit = std::chrono::milliseconds(300);
        t.displayVersionPoll = std::chrono::milliseconds(20);
        t.displayReturnWait = std::chrono::milliseconds(300);
        return t;
    }

    QorFWUpdater::Settings settings()
    {
        QorFWUpdater::Settings s;
        s.timings = fastTimings();
        s.cacheFolder = cacheFolder();
        s.uploader = m_uploader.function();
        s.clock = [this] {
            std::lock_guard lock(m_clockMutex);
            return m_now.isValid() ? m_now : QDateTime::currentDateTime();
        };
        return s;
    }
    std::shared_ptr<QorFWUpdater> makeUpdater() { return ProcessBase::create<QorFWUpdater>(settings()); }
    std::shared_ptr<QorFWUpdater> makeUpdater(QorFWUpdater::Settings s) { return ProcessBase::create<QorFWUpdater>(s); }

    void setNow(const QDateTime& now)
    {
        std::lock_guard lock(m_clockMutex);
        m_now = now;
    }

    // A bundle index with the given format version over the motor's three images and a torque
    // sensor application.
    QByteArray indexText(const QByteArray& formatVersion, const QByteArray& name = "\"017\"") const
    {
        const auto entry = [](const char* file, const QByteArray& image, const char* type, std::int64_t version) {
            return "{\"file_name\":\"" + QByteArray(file) + "\",\"sha1_hash\":\"" + BundleFactory::sha1Hex(image).toUtf8()
                   + "\",\"fw-type\":" + type + ",\"version\":" + QByteArray::number(version) + "}";
        };
        return "{\"version\":" + formatVersion + ",\"content\":{\"version\":" + name + ",\"entries\":["
               + entry("app.bin", m_motorApp, "212002", 0x02068000) + ","
               + entry("bl.bin", m_motorBl, "212001", 0x00098000) + ","
               + entry("blu.bin", m_motorBlu, "212005", 0x00098000) + ","
               + entry("ts.bin", m_tsApp, "222002", 0x02080000) + "]}}";
    }
    // The enciphered bundle file of that index.
    QByteArray bundleFile(const QByteArray& formatVersion = "1") const
    {
        return BundleFactory::encrypt(BundleFactory::zip({{QStringLiteral("index.json"), indexText(formatVersion)},
                                                          {QStringLiteral("app.bin"), m_motorApp},
                                                          {QStringLiteral("bl.bin"), m_motorBl},
                                                          {QStringLiteral("blu.bin"), m_motorBlu},
                                                          {QStringLiteral("ts.bin"), m_tsApp}}),
                                      *s_material);
    }

    static std::vector<QString> errorCodes(const QorFWUpdater& updater)
    {
        std::vector<QString> codes;
        for (const ProcessError& e : updater.getAllErrors())
            codes.push_back(e.getGlobalCode());
        return codes;
    }

    // Waits until the run has ended completely (goToIdle done).
    static bool waitIdle(const QorFWUpdater& updater, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (updater.isBusy() || updater.isRunning()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static inline BundleKeyMaterial* s_material = nullptr;
    QTemporaryDir m_dir;
    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    RecordingUploader m_uploader;
    std::mutex m_clockMutex;
    QDateTime m_now;
    QByteArray m_motorApp, m_motorBl, m_motorBlu, m_tsApp;
};

} // namespace gantrel::core::process::FWUpdate::test
