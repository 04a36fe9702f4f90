// The Quorra bundle update window, loaded offscreen with the English core bundle, against the
// simulated bike and the real updater with shortened timings: the source cards, the busy notice,
// the module rows and their edited flags, the state display, progress, ownership of the run and
// the result overview; and one whole-bike update from the online card (local HTTPS server).
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "support/core/ShownErrorPopUp.h"
#include "core/helpers/ui/MaterialDialog.h"

#include "core/process/FWUpdate/FlashablePeer.h"
#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/torquesensor/TSCommand.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"

#include "support/utility/Eventually.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

namespace gantrel::core::controllers {

using ::gantrel::test::eventually;
namespace {

using process::FWUpdate::QorFWUpdater;
using process::FWUpdate::test::BundleFactory;
using process::FWUpdate::test::FlashablePeer;
using process::FWUpdate::test::RecordingCaller;
using process::FWUpdate::test::UpdaterFixture;
using quorra::DeviceRole;
using quorra::FirmwareType;
using quorra::ModuleType;
using State = QorFWUpdater::State;
using auth::AuthRoles;
using Row = QorFirmwareBundleUpdateController::Row;
namespace sim = gantrel::test::quorra;

std::int64_t version(ModuleType type, const char* text)
{
    return static_cast<std::int64_t>(quorra::VersionUtil::constructVersion(type, QString::fromLatin1(text)));
}

class QorFirmwareBundleUpdateControllerTest : public UpdaterFixture
{
protected:
    struct Image
    {
        int article;
        QByteArray bytes;
        std::int64_t version;
    };

    void SetUp() override
    {
        UpdaterFixture::SetUp();
        helpers::Preferences::setStoreFileForTesting(m_dir.filePath(QStringLiteral("preferences.ini")));
        ServiceGantrelApp::resetForTesting();
        quorra::QuorraKeys::resetForTesting();
        quorra::QuorraKeys::install(sim::TestKeyStore::keys());
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = std::chrono::milliseconds(50);
        m_system = std::make_shared<quorra::QorSystem>(options);
        for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
                 m_system->getMotor().get(), m_system->getBattery().get(), m_system->getTorqueSensor().get()}) {
            quorra::QuorraModule::Timings t = module->timings();
            t.batchWaitPerRequestMs = 20;
            t.singleReadTimeoutMs = 100;
            module->setTimings(t);
        }
        m_system->forceSetCANInterface(m_bike.toolEnd());
        process::QuorraProcessContext::Providers providers;
        providers.qorSystem = [system = m_system] { return system; };
        process::QuorraProcessContext::install(providers);
        m_updater = makeUpdater(updaterSettings());
        m_texts = helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_en.properties"), QStringLiteral("en"));
    }
    void TearDown() override
    {
        m_windows.clear();
        m_roots.clear();
        if (m_updater && m_updater->isBusy()) {
            m_updater->requestStop();
            m_updater->stopProcess();
            eventually([&] { return !m_updater->isBusy(); }, std::chrono::seconds(30));
        }
        m_peers.clear();
        m_bike.clear();
        process::QuorraProcessContext::resetForTesting();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
        ServiceGantrelApp::resetForTesting();
        helpers::Preferences::setStoreFileForTesting(QString());
        UpdaterFixture::TearDown();
    }

    virtual QorFWUpdater::Settings updaterSettings()
    {
        QorFWUpdater::Settings s = settings();
        s.timings.bootloaderCatchLimit = std::chrono::seconds(20);
        return s;
    }

    // Loads the view into a window with the program's style sheets, as the shell does.
    void show(QorFirmwareBundleUpdateController& controller)
    {
        auto holder = std::make_unique<QWidget>();
        holder->setStyleSheet(ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        auto* layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_root = m_loader.load(QorFirmwareBundleUpdateController::VIEW, &controller, m_texts);
        layout->addWidget(m_root);
        holder->show();
        m_roots.push_back(std::move(holder));
    }
    // Opens a window as the shell does and waits until its first online check has ended.
    QorFirmwareBundleUpdateController& open(AuthRoles role)
    {
        ServiceGantrelApp::setRole(role);
        m_windows.push_back(std::make_unique<QorFirmwareBundleUpdateController>(m_updater, m_system));
        show(*m_windows.back());
        m_windows.back()->prepareView();
        EXPECT_TRUE(eventually([&] { return !checking(); }));
        return *m_windows.back();
    }
    template <class T>
    T* control(const char* name) const
    {
        return m_root->findChild<T*>(QString::fromLatin1(name));
    }
    // With GANTREL_SCREENSHOT_DIR set, the window as it stands goes to <dir>/<name>.png.
    void screenshot(const char* name) const
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        m_root->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    QString text(const char* key) const { return m_texts->get(QString::fromLatin1(key)).value_or(QString()); }
    QString front(const QorFirmwareBundleUpdateController& window) const
    {
        return window.prominentContainer() ? window.prominentContainer()->objectName() : QString();
    }
    bool checking() const
    {
        return control<QStackedWidget>("onlineBundleBoxLineStack")->currentWidget()->objectName()
               == QStringLiteral("onlineBundleProgressPane");
    }
    bool red(const char* name) const
    {
        return control<QWidget>(name)->property("styleClass").toString().split(' ').contains(QStringLiteral("red-text"));
    }
    QCheckBox* check(const char* name) const { return control<QCheckBox>(name); }

    // The index of a bundle of the given images, and the enciphered bundle file.
    static QByteArray indexOf(const QByteArray& format, const std::vector<Image>& images)
    {
        QByteArray entries;
        int n = 0;
        for (const Image& image : images) {
            const QString file = QStringLiteral("f%1.bin").arg(n++);
            if (!entries.isEmpty())
                entries += ",";
            entries += "{\"file_name\":\"" + file.toUtf8() + "\",\"sha1_hash\":\""
                       + BundleFactory::sha1Hex(image.bytes).toUtf8() + "\",\"fw-type\":"
                       + QByteArray::number(image.article) + ",\"version\":" + QByteArray::number(image.version) + "}";
        }
        return "{\"version\":" + format + ",\"content\":{\"version\":\"021\",\"entries\":[" + entries + "]}}";
    }
    static QByteArray bundleBytes(const QByteArray& format, const std::vector<Image>& images)
    {
        BundleFactory::Entries files;
        int n = 0;
        for (const Image& image : images)
            files.push_back({QStringLiteral("f%1.bin").arg(n++), image.bytes});
        files.push_back({QStringLiteral("index.json"), indexOf(format, images)});
        return BundleFactory::encrypt(BundleFactory::zip(files), *s_material);
    }
    // A bundle file of the given images, written to the test folder.
    QString bundleFile(const QString& name, const QByteArray& format, const std::vector<Image>& images)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bundleBytes(format, images));
        return path;
    }
    void chooseLocal(QorFirmwareBundleUpdateController& window, const QString& file)
    {
        window.setFileDialog([file](helpers::CustomFileChooser&, QWidget*) { return std::optional<QString>(file); });
        control<QPushButton>("localBundleBrowseBtn")->click();
        EXPECT_TRUE(eventually([&] { return !window.readingLocalBundle(); }));
    }

    // A motor that heart-beats in its application and, while `enters` is off, never comes to its
    // bootloader.
    // A torque sensor that can be flashed end to end.
    FlashablePeer& addTorqueSensor(std::uint32_t appVersion, std::uint32_t flashedVersion)
    {
        sim::SimulatedTorqueSensor::Options t;
        t.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& sensor = m_bike.add<sim::SimulatedTorqueSensor>(t);
        FlashablePeer::Options o;
        o.role = DeviceRole::TS;
        o.type = ModuleType::TORQUE_SENSOR;
        o.typeCode = quorra::ModuleTypes::code(ModuleType::TORQUE_SENSOR);
        o.heartBeatId = quorra::QorCANMessage::CANID::TSHeartbeat;
        o.appVersion = appVersion;
        o.bootloaderVersion = 0x00010000;
        o.flashedAppVersion = flashedVersion;
        const auto jump = quorra::torquesensor::TSCommand::JUMP_TO_CAN_BOOTLOADER.id();
        m_peers.push_back(
            std::make_unique<FlashablePeer>(m_bike, o, [&sensor, jump] { return sensor.requestCount(jump); }));
        EXPECT_TRUE(eventually([&] { return m_system->getTorqueSensor()->isAppConnected(); }));
        return *m_peers.back();
    }
    FlashablePeer& addMotor(bool enters)
    {
        sim::SimulatedMotor::Options o;
        o.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& motor = m_bike.add<sim::SimulatedMotor>(o);
        motor.setProductionData(QStringLiteral("1234567890123456"));
        FlashablePeer::Options p;
        p.appVersion = 0x02058001;
        p.bootloaderVersion = 0x00098000;
        p.flashedAppVersion = 0x02068000;
        const auto go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
        m_peers.push_back(std::make_unique<FlashablePeer>(
            m_bike, p, [&motor, go2bl] { return int(motor.requestsFor(go2bl).size()); }));
        m_peers.back()->setEntersBootloader(enters);
        EXPECT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
        return *m_peers.back();
    }
    void addStubbornMotor()
    {
        sim::SimulatedMotor::Options o;
        o.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& motor = m_bike.add<sim::SimulatedMotor>(o);
        FlashablePeer::Options p;
        p.appVersion = 0x02058001;
        p.bootloaderVersion = 0x00090000;
        p.entersBootloader = false;
        const auto go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
        m_peers.push_back(std::make_unique<FlashablePeer>(
            m_bike, p, [&motor, go2bl] { return int(motor.requestsFor(go2bl).size()); }));
        ASSERT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
    }
    // Another caller's run that waits for the motor's bootloader.
    std::shared_ptr<RecordingCaller> startOtherRun()
    {
        auto other = std::make_shared<RecordingCaller>();
        EXPECT_TRUE(m_updater->start(other, QByteArray(512, '\x11'), ModuleType::MOTOR_G4, FirmwareType::APP,
                                     std::numeric_limits<std::int64_t>::max(), false));
        EXPECT_TRUE(other->waitFor(State::WAITING_MOTOR_BOOTLOADER));
        return other;
    }

    sim::SimulatedQuorraBike m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    std::vector<std::unique_ptr<FlashablePeer>> m_peers;
    std::shared_ptr<QorFWUpdater> m_updater;
    helpers::BundlePtr m_texts;
    ViewLoader m_loader;
    std::vector<std::unique_ptr<QorFirmwareBundleUpdateController>> m_windows;
    std::vector<std::unique_ptr<QWidget>> m_roots;
    QWidget* m_root = nullptr;
};

// Local bundle x role -> card text, colour and offer; an offered card selects its bundle.
TEST_F(QorFirmwareBundleUpdateControllerTest, LocalCardFollowsBundleAndRole)
{
    const QString valid = bundleFile("valid.bundle", "1", {{212002, m_motorApp, 0x02068000}});
    const QString outOfRange = bundleFile("eight.bundle", "8.0", {{212002, m_motorApp, 0x02068000}});
    const QString forbidden = bundleFile("forbidden.bundle", "1",
                                         {{212002, m_motorApp, version(ModuleType::MOTOR_G4, "1.6")}});
    const QString garbage = m_dir.filePath(QStringLiteral("garbage.bundle"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BundleFactory::randomBytes(999));
    }
    struct Case
    {
        QString file;
        AuthRoles role;
        const char* message; // nullptr: the path stays and the card is offered
    };
    const Case cases[] = {
        {valid, AuthRoles::BASIC, nullptr},
        {garbage, AuthRoles::VELKO_SUPERUSER, "qor_fw_bundle_upd.local_not_valid"},
        {outOfRange, AuthRoles::VELKO_SUPERUSER, "qor_fw_bundle_upd.local_not_compatible"},
        {forbidden, AuthRoles::DEALER, "qor_fw_bundle_upd.local_not_compatible"},
        {forbidden, AuthRoles::BASIC, "qor_fw_bundle_upd.local_not_compatible"},
        {forbidden, AuthRoles::VELKO_SERVICE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString() + " " + auth::toString(c.role).toStdString());
        auto& window = open(c.role);
        chooseLocal(window, c.file);
        auto* path = control<QLabel>("localBundleFilePathLbl");
        EXPECT_EQ(path->text(), c.message ? text(c.message) : QFileInfo(c.file).absoluteFilePath());
        EXPECT_EQ(red("localBundleFilePathLbl"), c.message != nullptr);
        EXPECT_EQ(control<QLabel>("localBundleVersionLbl")->isVisible(), c.message == nullptr);
        EXPECT_EQ(window.localCardOffered(), c.message == nullptr);
        QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
        EXPECT_EQ(front(window), c.message ? QStringLiteral("startBox") : QStringLiteral("selectionBox"));
        if (!c.message) {
            EXPECT_EQ(control<QLabel>("localBundleVersionLbl")->text(), QStringLiteral("Version: 021"));
            EXPECT_EQ(control<QLabel>("selectionBundleLbl")->text(), QStringLiteral("Bundle Version 021"));
            EXPECT_EQ(control<QLabel>("flashingBundleLbl")->text(), QStringLiteral("Bundle Version 021"));
        }
    }
    // After a bad file a good one is offered; the online card names the missing web-service
    // setting (none is configured here) and can be checked again.
    auto& window = open(AuthRoles::DEALER);
    EXPECT_TRUE(red("onlineBundleTimeLbl"));
    const QString unconfigured = control<QLabel>("onlineBundleTimeLbl")->text();
    EXPECT_TRUE(unconfigured.contains(QStringLiteral("\"webservice.baseUrl\""))) << unconfigured.toStdString();
    EXPECT_TRUE(unconfigured.contains(QStringLiteral("not configured"))) << unconfigured.toStdString();
    EXPECT_FALSE(window.onlineCardOffered());
    EXPECT_TRUE(control<QPushButton>("onlineBundleRefreshBtn")->isVisibleTo(m_root));
    chooseLocal(window, garbage);
    EXPECT_FALSE(window.localCardOffered());
    chooseLocal(window, valid);
    EXPECT_TRUE(window.localCardOffered());
    EXPECT_FALSE(red("localBundleFilePathLbl"));
    screenshot("bundlewin_start");
    // A bundle of index version 8.0 handed in by the shell only names itself.
    window.setOnlineBundle(
        std::make_shared<const quorra::FirmwareBundle>(std::filesystem::path(outOfRange.toStdString())));
    EXPECT_EQ(front(window), QStringLiteral("startBox"));
    EXPECT_EQ(control<QLabel>("selectionBundleLbl")->text(), QStringLiteral("Bundle Version 021"));
    EXPECT_NE(control<QLabel>("flashingBundleLbl")->text(), QStringLiteral("Bundle Version 021"));
}

// A chosen bundle file is read and deciphered off the UI thread: the click returns with the
// card waiting and its browse button disabled. A file at the cap is read (zeros: not a valid
// bundle); one byte more (sparse) is refused with an error pop-up, and the card offers nothing.
TEST_F(QorFirmwareBundleUpdateControllerTest, LocalBundleFileIsReadOffTheUiThreadAndCapped)
{
    const qint64 cap = static_cast<qint64>(quorra::FirmwareBundle::Limits().maxFileSize);
    struct Case
    {
        const char* name;
        qint64 size;
        bool refused;
    };
    for (const Case& c : {Case{"over-cap.bundle", cap + 1, true}, Case{"at-cap.bundle", cap, false}}) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(c.size));
        }
        auto& window = open(AuthRoles::VELKO_SUPERUSER);
        window.setFileDialog([path](helpers::CustomFileChooser&, QWidget*) { return std::optional<QString>(path); });
        control<QPushButton>("localBundleBrowseBtn")->click();
        EXPECT_TRUE(window.readingLocalBundle());
        EXPECT_FALSE(control<QPushButton>("localBundleBrowseBtn")->isEnabled());
        EXPECT_FALSE(window.localCardOffered());
        ASSERT_TRUE(eventually([&] { return !window.readingLocalBundle(); }));
        EXPECT_TRUE(control<QPushButton>("localBundleBrowseBtn")->isEnabled());
        EXPECT_FALSE(window.localCardOffered());
        EXPECT_EQ(control<QLabel>("localBundleFilePathLbl")->text(), text("qor_fw_bundle_upd.local_not_valid"));
        helpers::popups::ErrorPopUp* error = nullptr;
        const auto errorShown = [&] { return (error = gantrel::test::shownErrorPopUp(m_root)) != nullptr; };
        if (c.refused) {
            ASSERT_TRUE(eventually(errorShown));
            EXPECT_TRUE(error->contentLabel()->text().contains(QStringLiteral("is larger than 67108864 bytes")))
                << error->contentLabel()->text().toStdString();
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(errorShown());
        }
    }
}

// A configured web service that cannot be reached is a failed download: the card says to check
// the connection.
TEST_F(QorFirmwareBundleUpdateControllerTest, AnUnreachableServiceShowsTheDownloadError)
{
    QorFWUpdater::Settings s = updaterSettings();
    s.webServiceBase = QUrl(QStringLiteral("https://127.0.0.1:9"));
    s.timings.latestBundleTimeout = s.timings.bundleListTimeout = std::chrono::milliseconds(2000);
    m_updater = makeUpdater(s);
    open(AuthRoles::DEALER);
    EXPECT_TRUE(red("onlineBundleTimeLbl"));
    EXPECT_EQ(control<QLabel>("onlineBundleTimeLbl")->text(), text("qor_fw_bundle_upd.online_not_downloaded"));
}

// While another caller's run lasts the busy notice covers every container, START starts
// nothing, and when that run ends the window is back where it was.
TEST_F(QorFirmwareBundleUpdateControllerTest, BusyNoticeCoversAnotherCallersRun)
{
    addStubbornMotor();
    const QString file = bundleFile("valid.bundle", "1", {{212002, m_motorApp, 0x02068000}});
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    chooseLocal(window, file);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    ASSERT_EQ(front(window), QStringLiteral("selectionBox"));

    const auto other = startOtherRun();
    ASSERT_TRUE(eventually([&] { return front(window) == QStringLiteral("updaterBusyBox"); }));
    screenshot("bundlewin_busy");
    EXPECT_EQ(window.containerBelow()->objectName(), QStringLiteral("selectionBox"));
    window.selectProminentContainer(control<QWidget>("startBox"));
    EXPECT_EQ(front(window), QStringLiteral("updaterBusyBox"));
    EXPECT_FALSE(control<QWidget>("startBox")->isEnabled());
    window.selectionStart();
    EXPECT_EQ(front(window), QStringLiteral("updaterBusyBox"));
    EXPECT_EQ(m_updater->getCaller(), other);
    // A second window opened meanwhile is covered too.
    auto& second = open(AuthRoles::VELKO_SUPERUSER);
    EXPECT_EQ(front(second), QStringLiteral("updaterBusyBox"));

    m_updater->requestStop();
    ASSERT_TRUE(waitIdle(*m_updater));
    EXPECT_TRUE(eventually([&] { return front(window) == QStringLiteral("startBox"); }));
    EXPECT_TRUE(eventually([&] { return front(second) == QStringLiteral("startBox"); }));
}

// The rows against the bike: a battery in its bootloader, a torque sensor with older firmware, a
// motor running the bundle's version, no display link and no range extender; clicks set the
// edited flags and colours, BACK clears them.
TEST_F(QorFirmwareBundleUpdateControllerTest, RowsFollowTheBikeAndBackClearsEdits)
{
    sim::SimulatedMotor::Options mo;
    mo.fwVersion = 0x02068000;
    m_bike.add<sim::SimulatedMotor>(mo);
    sim::SimulatedBattery::Options bo;
    bo.status = 0x80; // in its bootloader
    bo.fwVersion = 0x00020000;
    auto& battery = m_bike.add<sim::SimulatedBattery>(bo);
    sim::SimulatedTorqueSensor::Options to;
    to.fwVersion = 0x02050000;
    m_bike.add<sim::SimulatedTorqueSensor>(to);
    ASSERT_TRUE(eventually([&] {
        return m_system->getMotor()->isAppConnected() && m_system->getTorqueSensor()->isAppConnected()
               && m_system->getBattery()->inBootloaderMode();
    }));
    const QString file = bundleFile("bike.bundle", "1",
                                    {{212002, m_motorApp, 0x02068000},
                                     {222002, m_tsApp, 0x02080000},
                                     {252002, BundleFactory::randomBytes(900), version(ModuleType::VESSA430_S, "0.0.1")},
                                     {232002, BundleFactory::randomBytes(900), 0x02000000}});
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    chooseLocal(window, file);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    ASSERT_EQ(front(window), QStringLiteral("selectionBox"));
    EXPECT_TRUE(control<QWidget>("selectComponentLbl")->isVisible());

    EXPECT_TRUE(control<QLabel>("lblBatteryCurrentVersion")->text().startsWith(QStringLiteral("BL: ")));
    EXPECT_TRUE(check("batteryCheck")->isChecked()); // bootloader: whatever the versions
    EXPECT_TRUE(check("tsCheck")->isChecked());      // older
    EXPECT_FALSE(check("motorCheck")->isChecked());  // the bundle's own version
    EXPECT_TRUE(check("motorCheck")->isEnabled());
    EXPECT_FALSE(check("displayCheck")->isEnabled()); // neither serial bootloader nor USB link
    EXPECT_FALSE(check("displayCheck")->isChecked());
    EXPECT_FALSE(control<QWidget>("rangeExtenderLbl")->isVisible());
    EXPECT_FALSE(control<QWidget>("rangeExtenderLabel")->isVisibleTo(m_root));
    EXPECT_TRUE(control<QWidget>("selectionStartBtn")->isEnabled());
    screenshot("bundlewin_selection");

    // Ticking the motor, unticking the newer torque-sensor image (red) and ticking it again (black).
    check("motorCheck")->click();
    EXPECT_TRUE(check("motorCheck")->isChecked());
    EXPECT_TRUE(window.isEdited(Row::MOTOR));
    check("tsCheck")->click();
    EXPECT_TRUE(control<QLabel>("lblTSCurrentVersion")->styleSheet().contains(QStringLiteral("#D32F2F")));
    check("tsCheck")->click();
    EXPECT_TRUE(control<QLabel>("lblTSCurrentVersion")->styleSheet().contains(QStringLiteral("#000000")));
    // A refresh keeps the clicked rows' choice. The battery leaving the bus is refreshed at once,
    // and so is its return in bootloader mode.
    window.updateSelection();
    EXPECT_TRUE(check("motorCheck")->isChecked());
    m_bike.remove(&battery);
    ASSERT_TRUE(eventually([&] { return !check("batteryCheck")->isEnabled(); }));
    EXPECT_FALSE(check("batteryCheck")->isChecked());
    EXPECT_EQ(control<QLabel>("lblBatteryCurrentVersion")->text(), QString());
    m_bike.add<sim::SimulatedBattery>(bo);
    ASSERT_TRUE(eventually([&] { return check("batteryCheck")->isChecked(); }));

    // BACK clears the edited flags: the same bundle gives the preselection afresh.
    control<QPushButton>("selectionBackBtn")->click();
    EXPECT_EQ(front(window), QStringLiteral("startBox"));
    EXPECT_FALSE(window.isEdited(Row::MOTOR));
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    EXPECT_FALSE(check("motorCheck")->isChecked());
    EXPECT_TRUE(check("tsCheck")->isChecked());

    // Nothing ticked: START is disabled; a basic user sees the boxes but cannot change them.
    for (const char* name : {"tsCheck", "batteryCheck", "motorCheck"})
        if (check(name)->isChecked())
            check(name)->click();
    EXPECT_FALSE(control<QWidget>("selectionStartBtn")->isEnabled());
    auto& basic = open(AuthRoles::BASIC);
    chooseLocal(basic, file);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    EXPECT_TRUE(check("tsCheck")->isChecked());
    EXPECT_FALSE(check("tsCheck")->isEnabled());
    EXPECT_FALSE(control<QWidget>("selectComponentLbl")->isVisible());
    check("tsCheck")->click();
    EXPECT_TRUE(check("tsCheck")->isChecked());
    EXPECT_FALSE(basic.isEdited(Row::TS));
}

// The state display without a run: dialogs, module rows, the motor's texts, the stop row by role
// and the charge sentence from the battery's last record.
TEST_F(QorFirmwareBundleUpdateControllerTest, StatesShowDialogsRowsAndStopRow)
{
    sim::SimulatedBattery::Options bo;
    m_bike.add<sim::SimulatedBattery>(bo);
    auto end = m_bike.newEnd();
    // The battery takes its charge records while someone listens to them.
    m_system->getBattery()->registerSubscriber<quorra::battery::BatteryChargeHealth>(
        this, quorra::battery::BatteryProperty::CHARGE_HEALTH(), [](const quorra::battery::BatteryChargeHealth&) {});
    const std::array<std::uint8_t, 8> health{7, 90, 10, 0, 0, 0, 0, 0};
    ASSERT_TRUE(eventually([&] {
        end->writeImpl(connectivity::CANMessage(
            quorra::QorCANMessage::idOf(quorra::QorCANMessage::CANID::BattChargeHealth), health));
        return m_system->getBattery()->getBatteryChargeHealth().getBatterySoC() == 7;
    }));
    for (AuthRoles role : {AuthRoles::BASIC, AuthRoles::VELKO_SUPERUSER}) {
        SCOPED_TRACE(auth::toString(role).toStdString());
        auto& window = open(role);
        auto* stopRow = control<QWidget>("stopFlashingRow");
        auto* motorText = control<QLabel>("motorFlashingStatusLbl");
        auto* motorBar = control<QProgressBar>("motorProgbar");
        const bool maker = role == AuthRoles::VELKO_SUPERUSER;
        EXPECT_TRUE(stopRow->isEnabled());
        window.handleUpdateState(State::PERFORMING_PRE_DOWNGRADE_ACTIONS);
        EXPECT_EQ(motorText->text(), QStringLiteral("Performing pre-downgrade actions please wait..."));
        EXPECT_FALSE(stopRow->isEnabled());
        window.handleUpdateState(State::WAITING_MOTOR_BOOTLOADER);
        EXPECT_EQ(motorText->text(), text("qor_fw_bundle_upd.waitingForBootloader"));
        EXPECT_FALSE(motorText->isHidden());
        EXPECT_TRUE(motorBar->isHidden());
        EXPECT_EQ(stopRow->isEnabled(), maker);
        window.handleUpdateState(State::FLASHING_MOTOR_FIRMWARE);
        EXPECT_TRUE(motorText->isHidden());
        EXPECT_FALSE(motorBar->isHidden());
        EXPECT_FALSE(stopRow->isEnabled());
        window.handleUpdateState(State::WAITING_TS_BOOTLOADER);
        EXPECT_EQ(stopRow->isEnabled(), maker);
        EXPECT_FALSE(control<QWidget>("tsFlashingStatusLbl")->isHidden());
        window.handleUpdateState(State::FLASHING_TS_FIRMWARE);
        EXPECT_FALSE(stopRow->isEnabled());
        window.handleUpdateState(State::WAITING_BATTERY_SOC);
        EXPECT_EQ(front(window), QStringLiteral("batteryNeedsChargeDialogBox"));
        screenshot("bundlewin_charge");
        EXPECT_EQ(control<QLabel>("batteryNeedsChargingLbl")->text(),
                  QStringLiteral(
                      "The connected battery has 7% of charge left, please recharge your battery and retry later."));
        window.handleUpdateState(State::WAITING_BATTERY_DETECTION);
        EXPECT_EQ(front(window), QStringLiteral("batteryNeededDialogBox"));
        screenshot("bundlewin_battery_needed");
        window.handleUpdateState(State::WAITING_FLASH_BL_CONFIRMATION);
        EXPECT_EQ(front(window), QStringLiteral("blConfirmBox"));
        screenshot("bundlewin_bl_confirm");
        // Ending states change no container while no run is on; IDLE shows the overview.
        window.handleUpdateState(State::FINISHED_WITH_ERROR);
        EXPECT_EQ(front(window), QStringLiteral("blConfirmBox"));
        window.handleUpdateState(State::IDLE);
        EXPECT_EQ(front(window), QStringLiteral("updateLogBox"));
        EXPECT_FALSE(control<QWidget>("updateLogContainer")->isVisibleTo(m_root));
        EXPECT_FALSE(control<QWidget>("errorLogContainer")->isVisibleTo(m_root));
    }
    m_system->getBattery()->removeAllSubscribers(this);
}

// Transfer progress reaches the module's bar through the throttle; a result fills the bar; roles
// without a row are ignored.
TEST_F(QorFirmwareBundleUpdateControllerTest, ProgressReachesTheBarsThroughTheThrottle)
{
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    auto* bar = control<QProgressBar>("motorProgbar");
    std::vector<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    bar->setValue(300);
    values.clear();
    std::thread transfer([caller = window.caller()] {
        for (double f : {0.0, 0.004, 0.009, 0.011, 0.5, 0.2, 1.0})
            caller->handleDeviceProgress(DeviceRole::MOTOR, f);
        caller->handleDeviceProgress(DeviceRole::IOT, 0.7);
        caller->handleDeviceProgress(DeviceRole::NA, 0.7);
    });
    transfer.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(values, (std::vector<int>{0, 11, 500, 200, 1000}));
    window.resetNotifiers();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    std::thread result([caller = window.caller()] { caller->handleDeviceResult(DeviceRole::MOTOR, false); });
    result.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_FALSE(window.caller()->isCloudReporter());
}

// Another caller's run: this window's run buttons change nothing. The window's own run: its
// flashing panel follows the updater, EXIT leaves the run going, and STOP from a second
// window does not reach it.
TEST_F(QorFirmwareBundleUpdateControllerTest, OnlyTheOwnerActsOnTheRun)
{
    addStubbornMotor();
    const QString file = bundleFile("valid.bundle", "1", {{212002, m_motorApp, 0x02068000}});
    {
        const auto other = startOtherRun();
        auto& window = open(AuthRoles::VELKO_SUPERUSER);
        for (const char* name : {"continueBLWriteBtn", "cancelBLWriteBtn", "batteryNeededBtn",
                                 "batteryNeedsChargingBtn", "stopFlashingBtn"})
            QMetaObject::invokeMethod(control<QPushButton>(name), "click");
        // The buttons act as they are clicked: a stop or an answer would have reached the
        // updater by now.
        EXPECT_FALSE(m_updater->isStopRequested());
        EXPECT_EQ(m_updater->getState(), State::WAITING_MOTOR_BOOTLOADER);
        EXPECT_FALSE(window.ownsRun());
        m_updater->requestStop();
        ASSERT_TRUE(waitIdle(*m_updater));
    }
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    chooseLocal(window, file);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    ASSERT_TRUE(check("motorCheck")->isChecked()); // older application
    QWidget* root = m_root;
    control<QPushButton>("selectionStartBtn")->click();
    ASSERT_TRUE(window.ownsRun());
    EXPECT_FALSE(m_updater->isAskBeforeBootloaderWrite()); // the superuser's start
    ASSERT_TRUE(eventually([&] { return m_updater->getState() == State::WAITING_MOTOR_BOOTLOADER; }));
    ASSERT_TRUE(eventually([&] { return !control<QWidget>("motorFlashingStatusLbl")->isHidden(); }));
    EXPECT_EQ(front(window), QStringLiteral("flashingBox"));
    EXPECT_EQ(control<QStackedWidget>("flashingDetailsStack")->currentWidget()->objectName(),
              QStringLiteral("flasingDetails"));
    EXPECT_TRUE(control<QWidget>("stopFlashingRow")->isEnabled());
    screenshot("bundlewin_flashing");
    // EXIT: the window goes, the run stays with it as caller.
    window.exit();
    EXPECT_FALSE(root->isVisible());
    // What the close posted (deferred deletes included) runs now; a stop it made would be
    // requested at once.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_updater->isBusy());
    EXPECT_EQ(m_updater->getCaller(), window.caller());
    EXPECT_FALSE(m_updater->isStopRequested());
}

// Two runs in one window: a stopped run lists its error only; the next run writes the motor's
// application (compared byte for byte) and shows only its own row, without an error table.
TEST_F(QorFirmwareBundleUpdateControllerTest, OverviewShowsOnlyTheLastRun)
{
    FlashablePeer& motor = addMotor(false);
    const QString file = bundleFile("valid.bundle", "1", {{212002, m_motorApp, 0x02068000}});
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    chooseLocal(window, file);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    ASSERT_TRUE(check("motorCheck")->isChecked()); // older application
    control<QPushButton>("selectionStartBtn")->click();
    ASSERT_TRUE(eventually([&] {
        return control<QWidget>("stopFlashingRow")->isEnabled()
               && m_updater->getState() == State::WAITING_MOTOR_BOOTLOADER;
    }));
    control<QPushButton>("stopFlashingBtn")->click();
    ASSERT_TRUE(eventually([&] { return front(window) == QStringLiteral("updateLogBox"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(control<QWidget>("updateLogContainer")->isVisibleTo(m_root));
    EXPECT_TRUE(control<QWidget>("errorLogContainer")->isVisibleTo(m_root));
    auto* errors = m_root->findChild<QGridLayout*>(QStringLiteral("errorLog"));
    auto* log = m_root->findChild<QGridLayout*>(QStringLiteral("updateLog"));
    const auto cell = [](QGridLayout* grid, int row, int column) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    };
    const std::vector<QString> codes = errorCodes(*m_updater);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(cell(errors, 2, 0), codes[0]);
    EXPECT_EQ(cell(errors, 2, 1), QStringLiteral("Error"));
    EXPECT_EQ(cell(errors, 3, 0), QStringLiteral("<none>"));
    screenshot("bundlewin_overview_errors");

    ASSERT_TRUE(waitIdle(*m_updater));
    // Each run ends with one line on the console: the bundle, each module's result, the outcome.
    const auto closingLines = [&] { return m_console->lines().filter(QStringLiteral("Firmware update of ")); };
    EXPECT_EQ(closingLines(),
              QStringList{QStringLiteral("E Firmware update of bundle 021 (Motor STOPPED): failed: Exited by user")});
    // The stopped run restarted the motor: the next run starts once its application is back, so
    // that the run knows the version it updates from.
    ASSERT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
    // The stopped run's restart requests reach the motor before it starts obeying them.
    ASSERT_TRUE(m_bike.bus()->waitUntilDelivered());
    motor.setEntersBootloader(true);
    QTest::mouseClick(control<QWidget>("localBundleBox"), Qt::LeftButton);
    ASSERT_EQ(front(window), QStringLiteral("selectionBox"));
    ASSERT_TRUE(check("motorCheck")->isChecked());
    control<QPushButton>("selectionStartBtn")->click();
    ASSERT_TRUE(eventually([&] { return !m_updater->isBusy() && front(window) == QStringLiteral("updateLogBox"); },
                           std::chrono::seconds(30)));
    EXPECT_EQ(errorCodes(*m_updater), std::vector<QString>{});
    EXPECT_EQ(motor.application(m_motorApp.size()), m_motorApp);
    EXPECT_TRUE(control<QWidget>("updateLogContainer")->isVisibleTo(m_root));
    EXPECT_FALSE(control<QWidget>("errorLogContainer")->isVisibleTo(m_root));
    EXPECT_FALSE(control<QWidget>("batteryUpdateWarningContainer")->isVisibleTo(m_root));
    EXPECT_EQ(cell(log, 2, 0), QStringLiteral("Motor"));
    EXPECT_EQ(cell(log, 2, 1), quorra::VersionUtil::parseVersion(ModuleType::MOTOR_G4, 0x02058001));
    EXPECT_EQ(cell(log, 2, 2), quorra::VersionUtil::parseVersion(ModuleType::MOTOR_G4, 0x02068000));
    EXPECT_EQ(log->itemAtPosition(2, 3)->widget()->property("glyph").toString(), QStringLiteral("DONE_O"));
    EXPECT_EQ(cell(log, 3, 0), QStringLiteral("<none>"));
    EXPECT_EQ(cell(errors, 2, 0), QStringLiteral("<none>"));
    ASSERT_TRUE(waitIdle(*m_updater));
    EXPECT_EQ(closingLines().size(), 2);
    EXPECT_EQ(closingLines().value(1),
              QStringLiteral("M Firmware update of bundle 021 (Motor PASSED): finished successfully"));
    EXPECT_TRUE(m_uploader.waitForOne()); // the window leaves the report to the updater
}

// The update of a whole bike from the online card: the updater's online check against a local
// HTTPS service, the card offered and offered again at once in a second window (no new check),
// the run of a basic user (the updater chooses the modules, downloads the bundle and writes the
// motor's and the torque sensor's applications) and the overview of both images.
class QorFirmwareBundleOnlineTest : public QorFirmwareBundleUpdateControllerTest
{
protected:
    static void SetUpTestSuite()
    {
        QorFirmwareBundleUpdateControllerTest::SetUpTestSuite();
        s_pki = new gantrel::test::net::TestPki();
        ASSERT_TRUE(s_pki->ok()) << s_pki->diagnostics().toStdString();
        s_server = gantrel::test::net::NetPeer::https(s_pki->server().cert, s_pki->server().key).release();
        ASSERT_TRUE(s_server->ok()) << s_server->output().toStdString();
        helpers::http::HttpsOps::setTrustSourcesForTesting(
            helpers::http::HttpsOps::TrustSources{s_pki->rootCa(), std::nullopt});
    }
    static void TearDownTestSuite()
    {
        helpers::http::HttpsOps::setTrustSourcesForTesting(std::nullopt);
        delete s_server;
        delete s_pki;
        s_server = nullptr;
        s_pki = nullptr;
        QorFirmwareBundleUpdateControllerTest::TearDownTestSuite();
    }
    QorFWUpdater::Settings updaterSettings() override
    {
        QorFWUpdater::Settings s = QorFirmwareBundleUpdateControllerTest::updaterSettings();
        s.webServiceBase = QUrl(s_server->base());
        s.timings.latestBundleTimeout = s.timings.latestManifestTimeout = std::chrono::milliseconds(5000);
        s.timings.bundleListTimeout = s.timings.listedManifestTimeout = std::chrono::milliseconds(5000);
        s.timings.downloadTimeout = std::chrono::milliseconds(10000);
        return s;
    }
    static QJsonObject answer(const QByteArray& body)
    {
        return QJsonObject{{"status", 200}, {"body", QString::fromUtf8(body)}};
    }
    static QJsonObject binaryAnswer(const QByteArray& body)
    {
        QJsonArray bytes;
        for (const char c : body)
            bytes.append(static_cast<unsigned char>(c));
        return QJsonObject{{"status", 200}, {"body", bytes}};
    }

    static inline gantrel::test::net::TestPki* s_pki = nullptr;
    static inline gantrel::test::net::NetPeer* s_server = nullptr;
};

TEST_F(QorFirmwareBundleOnlineTest, WholeBikeUpdateFromTheOnlineCard)
{
    FlashablePeer& motor = addMotor(true);
    FlashablePeer& sensor = addTorqueSensor(0x02050000, 0x02080000);
    const std::vector<Image> images = {{212002, m_motorApp, 0x02068000}, {222002, m_tsApp, 0x02080000}};
    const QByteArray manifest = indexOf("1", images);
    const QByteArray file = bundleBytes("1", images);
    const auto items = [](const QJsonObject& item) {
        return QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(QJsonDocument::Compact);
    };
    const QJsonObject latest{{"firmware_url", "/b/latest.bundle"},
                             {"file_hash", BundleFactory::sha1Hex(file)},
                             {"firmware_manifest_url", "/m/latest.json"},
                             {"firmware_manifest_hash", BundleFactory::sha1Hex(manifest)}};
    ASSERT_TRUE(s_server->setRoutes(QJsonObject{
        {"/website_api/v2/firmware/latest/?format=json&type=2", answer(items(latest))},
        {"/website_api/v2/firmware/?format=json&type=2", answer("{\"items\":[]}")},
        {"/m/latest.json", answer(manifest)},
        {"/b/latest.bundle", binaryAnswer(file)},
    }));

    auto& first = open(AuthRoles::BASIC);
    ASSERT_TRUE(first.onlineCardOffered());
    const QString checked = control<QLabel>("onlineBundleTimeLbl")->text();
    EXPECT_TRUE(checked.startsWith(text("qor_fw_bundle_upd.online_last_checked") + QStringLiteral(": ")));
    EXPECT_FALSE(red("onlineBundleTimeLbl"));
    EXPECT_EQ(control<QLabel>("onlineBundleVersionLbl")->text(), QStringLiteral("Version: 021"));
    first.exit();

    // Within two hours a second window shows the same bundle without a check of its own.
    ServiceGantrelApp::setRole(AuthRoles::BASIC);
    m_windows.push_back(std::make_unique<QorFirmwareBundleUpdateController>(m_updater, m_system));
    auto& window = *m_windows.back();
    show(window);
    window.prepareView();
    EXPECT_FALSE(checking());
    ASSERT_TRUE(window.onlineCardOffered());
    EXPECT_EQ(control<QLabel>("onlineBundleTimeLbl")->text(), checked);

    QTest::mouseClick(control<QWidget>("onlineBundleBox"), Qt::LeftButton);
    ASSERT_EQ(front(window), QStringLiteral("selectionBox"));
    EXPECT_TRUE(check("motorCheck")->isChecked());
    EXPECT_TRUE(check("tsCheck")->isChecked());
    EXPECT_FALSE(check("motorCheck")->isEnabled());
    control<QPushButton>("selectionStartBtn")->click();
    ASSERT_TRUE(window.ownsRun());
    EXPECT_TRUE(m_updater->isAutomatic());
    ASSERT_TRUE(eventually([&] { return !m_updater->isBusy() && front(window) == QStringLiteral("updateLogBox"); },
                           std::chrono::seconds(60)));
    EXPECT_EQ(errorCodes(*m_updater), std::vector<QString>{});
    EXPECT_EQ(motor.application(m_motorApp.size()), m_motorApp);
    EXPECT_EQ(sensor.application(m_tsApp.size()), m_tsApp);
    auto* log = m_root->findChild<QGridLayout*>(QStringLiteral("updateLog"));
    const auto cell = [log](int row, int column) {
        QLayoutItem* item = log->itemAtPosition(row, column);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(cell(2, 0), QStringLiteral("Motor"));
    EXPECT_EQ(cell(3, 0), QStringLiteral("Torque Sensor"));
    EXPECT_EQ(cell(3, 2), quorra::VersionUtil::parseVersion(ModuleType::TORQUE_SENSOR, 0x02080000));
    EXPECT_EQ(cell(4, 0), QStringLiteral("<none>"));
    EXPECT_FALSE(control<QWidget>("errorLogContainer")->isVisibleTo(m_root));
    EXPECT_EQ(control<QProgressBar>("motorProgbar")->value(), 1000);
    EXPECT_EQ(control<QProgressBar>("tsProgbar")->value(), 1000);
    EXPECT_EQ(control<QProgressBar>("download")->value(), 1000);
    screenshot("bundlewin_overview");
}

} // namespace
} // namespace gantrel::core::controllers
