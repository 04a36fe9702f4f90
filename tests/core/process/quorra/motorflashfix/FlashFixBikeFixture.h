#pragma once
// The motor flash fix's bike: a simulated motor with a parameter table (speeds, wheels, flash
// state, serial number), a torque sensor that knows its hardware id or learns it during the run,
// a display, a real firmware updater, the factory database as a scripted answer, a record store
// in a temporary folder, and a run helper that answers the consent question as told.

#include "core/process/quorra/motorflashfix/QorMotorFlashFix.h"

#include "core/process/FWUpdate/FlashablePeer.h"
#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/VersionUtil.h"
#include "quorra/bike/OEM.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/PropertyChangeListener.h"

#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <thread>

namespace gantrel::core::process::motorflashfix::test {

using ::gantrel::test::eventually;

using FWUpdate::test::FlashablePeer;
using gantrel::test::quorra::SimulatedDisplay;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;
using gantrel::test::quorra::SimulatedTorqueSensor;
using gantrel::test::quorra::TestKeyStore;
using quorra::motor::FlashState;
using quorra::motor::parameters::MotorParameter;
using quorra::parameters::Parameters;
using quorra::parameters::Value;
using quorra::parameters::Writer;
using E = QorMotorFlashFixError::E;
using State = QorMotorFlashFix::State;
using std::chrono::milliseconds;

inline const QString kSerial = QStringLiteral("1234567890123456");
inline const QString kErased = QStringLiteral("0000000000000000");
inline const QString kHardwareId = QStringLiteral("12A34567");
inline const QString kDU = QStringLiteral("DU-") + kSerial;
inline const QString kTS = QStringLiteral("TS-") + kHardwareId;

inline std::uint32_t motorVersion(const char* text)
{
    return static_cast<std::uint32_t>(quorra::VersionUtil::constructVersion(
        quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, QString::fromLatin1(text)));
}

inline std::int64_t oemNumber(int ordinal)
{
    return quorra::bike::OEMs::row(static_cast<quorra::bike::OEM>(ordinal)).numbers.front();
}

// The motor and sensor as they are when the run starts.
struct BikeSetup
{
    std::uint32_t fwVersion = 0x02058001;
    QString serial = kSerial;
    FlashState flashState = FlashState::INTACT;
    bool reported = false;
    double maxSpeedOEM = 25.0;
    double maxSpeed = 25.0;
    std::int32_t wheelOEM = 2300;
    std::int32_t wheel = 2300;
    int oemOrdinal = 1;
    // Where the sensor's hardware id comes from: known before the run, learnt during it, none.
    enum class HardwareId { BEFORE, DURING, NONE } hardwareId = HardwareId::NONE;
    // The motor is the flashable peer (its heart-beats and bootloader).
    bool flashable = false;
    // Shorter single-read waits of the tool's modules (set while the system's timer already runs,
    // so not for the thread suites). The batch wait stays as shipped: the motor's flash status
    // comes from one batch read on connecting, which a loaded machine must not time out.
    bool shortModuleWaits = true;
    bool torqueSensor = true;
};

enum class Consent { NONE, YES, NO, MOTOR_LOST };

struct Upload
{
    QString content;
    QString name;
};

class FlashFixBikeFixture : public FWUpdate::test::UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        // The record store's password and salt, made for this run, beside the bundle key material.
        const QString deployment = m_dir.filePath(QStringLiteral("deployment.properties"));
        QFile f(deployment);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const auto randomText = [](int length) {
            static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#%+";
            QByteArray text;
            for (int i = 0; i < length; ++i)
                text += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
            return text;
        };
        // 13 characters: Base64 with exactly two padding characters, stored without them.
        QByteArray password = randomText(13).toBase64();
        password.chop(2);
        f.write("\narchive.password=" + password
                + "\nflashfix.recordStoreSalt=" + randomText(LocalFlashReport::SALT_LENGTH) + "\n");
        f.close();
        utility::Secrets::setFilePathForTesting(deployment);
        LocalFlashReport::setUpForTesting(
            {m_dir.filePath(QStringLiteral("prefs.ini")), m_dir.filePath(QStringLiteral("fh"))},
            [](const QString&, const QString&) { return true; });
        quorra::QuorraKeys::resetForTesting();
        ASSERT_TRUE(quorra::QuorraKeys::install(TestKeyStore::keys()));
    }

    void TearDown() override
    {
        if (m_fix) {
            m_fix->destroy();
            m_fix->shutDown();
        }
        if (m_foreign) {
            m_foreign->requestStop();
            m_foreign->shutDown();
        }
        if (m_updater)
            m_updater->shutDown();
        m_peer.reset();
        m_bike.reset();
        QuorraProcessContext::resetForTesting();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        LocalFlashReport::resetForTesting();
        quorra::QuorraKeys::resetForTesting();
        UpdaterFixture::TearDown();
    }

    void buildBike(const BikeSetup& setup)
    {
        m_bike = std::make_unique<SimulatedQuorraBike>();
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = milliseconds(50);
        m_system = std::make_shared<quorra::QorSystem>(options);
        for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
                 m_system->getMotor().get(), m_system->getTorqueSensor().get(), m_system->getDisplay().get()}) {
            if (!setup.shortModuleWaits)
                break;
            quorra::QuorraModule::Timings t = module->timings();
            t.singleReadTimeoutMs = 100;
            module->setTimings(t);
        }
        quorra::torquesensor::TorqueSensor::CommandTimings ts;
        ts.essentialReadDelayMs = 10;
        m_system->getTorqueSensor()->setCommandTimings(ts);
        m_system->forceSetCANInterface(m_bike->toolEnd());
        QuorraProcessContext::Providers providers;
        providers.qorSystem = [system = m_system] { return system; };
        QuorraProcessContext::install(providers);

        SimulatedMotor::Options mo;
        mo.fwVersion = setup.fwVersion;
        mo.heartBeatPeriod = setup.flashable ? milliseconds(0) : milliseconds(30);
        m_motor = &m_bike->add<SimulatedMotor>(mo);
        m_motor->setProductionData(setup.serial, setup.reported ? 0x80 : 0x00, quorra::motor::code(setup.flashState));
        m_motor->setTyped(MotorParameter::BIKE_MAX_SPEED_OEM, Value{setup.maxSpeedOEM});
        m_motor->setTyped(MotorParameter::BIKE_MAX_SPEED, Value{setup.maxSpeed});
        m_motor->setTyped(MotorParameter::WHEEL_CIRCUMFERENCE_OEM, Value{setup.wheelOEM});
        m_motor->setTyped(MotorParameter::WHEEL_CIRCUMFERENCE, Value{setup.wheel});
        m_motor->setTyped(MotorParameter::OEM_SERIAL_NUMBER, Value{oemNumber(setup.oemOrdinal)});
        if (setup.flashable) {
            FlashablePeer::Options o;
            o.appVersion = setup.fwVersion;
            o.bootloaderVersion = 0x00090000;
            o.flashedAppVersion = 0x02068000;
            o.writtenBootloaderVersion = 0x00098000;
            const auto go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
            SimulatedMotor* motor = m_motor;
            m_peer = std::make_unique<FlashablePeer>(*m_bike, o,
                                                     [motor, go2bl] { return int(motor->requestsFor(go2bl).size()); });
        }
        if (setup.torqueSensor) {
            SimulatedTorqueSensor::Options to;
            to.heartBeatPeriod = milliseconds(30);
            m_sensor = &m_bike->add<SimulatedTorqueSensor>(to);
        }
        SimulatedDisplay::Options d;
        d.heartBeatPeriod = milliseconds(30);
        m_bike->add<SimulatedDisplay>(d);

        ASSERT_TRUE(eventually([&] {
            return m_system->getMotor()->isAppConnected()
                   && (!setup.torqueSensor || m_system->getTorqueSensor()->isAppConnected())
                   && m_system->getDisplay()->isAppConnected() && m_system->getMotor()->getMotorFlashStatus()
                   && m_system->getMotor()->getMotorFlashStatus()->fwVersion() == setup.fwVersion;
        })) << "motor "
            << m_system->getMotor()->isAppConnected() << ", sensor " << m_system->getTorqueSensor()->isAppConnected()
            << ", display " << m_system->getDisplay()->isAppConnected() << ", flash status "
            << m_system->getMotor()->getMotorFlashStatus().has_value();
        if (!setup.torqueSensor)
            return;
        if (setup.hardwareId == BikeSetup::HardwareId::BEFORE) {
            giveHardwareId();
            quorra::torquesensor::TSParametersMS set(quorra::torquesensor::TSParametersMS::toRead().hardwareID().build());
            ASSERT_TRUE(m_system->getTorqueSensor()->readParameters(set));
            ASSERT_EQ(m_system->getTorqueSensor()->getHardwareID(), kHardwareId);
        } else {
            // The sensor's own first read has asked for the id and found none.
            ASSERT_TRUE(eventually([&] {
                const auto requests = m_sensor->requests();
                return std::any_of(requests.begin(), requests.end(),
                                   [](const SimulatedTorqueSensor::Request& r) { return r.argument == 0x3A; });
            }));
            std::this_thread::sleep_for(milliseconds(100));
        }
        if (setup.hardwareId == BikeSetup::HardwareId::DURING)
            giveHardwareId();
    }

    // "12A34567" in the sensor's two items.
    void giveHardwareId()
    {
        m_sensor->setItem(0x36, {'A', '3', '4', '5'});
        m_sensor->setItem(0x3A, {'6', '7', '1', '2'});
    }

    QorMotorFlashFix::Settings settings()
    {
        QorMotorFlashFix::Settings s;
        QorMotorFlashFix::Timings& t = s.timings;
        t.tsIdWait = milliseconds(100);
        t.motorHeartBeatWait = milliseconds(150);
        t.tsUpWait = milliseconds(150);
        t.displayUpWait = milliseconds(150);
        t.displaySerialWait = milliseconds(100);
        t.fixedStatusWait = milliseconds(300);
        t.recoveryMinimum = milliseconds(700);
        t.flashStatusWait = milliseconds(400);
        t.deletedStatusWait = milliseconds(400);
        t.heartBeatWait = milliseconds(150);
        t.foreignRunPoll = milliseconds(20);
        t.foreignRunLimit = milliseconds(300);
        m_updater = makeUpdater();
        s.updater = [updater = m_updater] { return updater; };
        s.fixBundle = [this] { return std::make_shared<const quorra::FirmwareBundle>(bundleFile()); };
        s.recover = [this](const QString& hardwareId, const QString& displaySerial) {
            std::lock_guard lock(m_mutex);
            m_recoverAsked.emplace_back(hardwareId, displaySerial);
            return m_recovery;
        };
        s.uploader = [this](const QString& content, const QString& name) {
            std::lock_guard lock(m_mutex);
            m_uploads.push_back({content, name});
            return true;
        };
        s.runAsync = [](std::function<void()> task) { task(); };
        s.bikeData = [] { return std::optional<data::QorBikeReport>(); };
        return s;
    }

    // Runs the fix as the main window starts it, answering the consent question as told; every
    // state the run passes through is recorded.
    void run(Consent consent = Consent::NONE, QorMotorFlashFix::Settings s = {}, bool makeInstance = true)
    {
        if (makeInstance)
            m_fix = QorMotorFlashFix::replaceInstance(s.updater ? std::move(s) : settings());
        m_listener = utility::PropertyChangeListener::fromFunction([this, consent](const utility::PropertyChangeEvent&) {
            const State state = m_fix->getState();
            {
                std::lock_guard lock(m_mutex);
                m_states.push_back(state);
                if (state == State::ATTEMPT_AUTOMATIC_RECOVERY && !m_recoveryBegan)
                    m_recoveryBegan = std::chrono::steady_clock::now();
            }
            if (state != State::WAITING_USER_CONSENT)
                return;
            if (m_beforeConsent)
                m_beforeConsent();
            if (consent == Consent::YES || consent == Consent::NO)
                QorMotorFlashFix::answerConsent(consent == Consent::YES);
            else if (consent == Consent::MOTOR_LOST) {
                m_motor->module().setSilent(true);
                m_motor->stop();
            }
        });
        m_fix->addPropertyChangeListener(utility::Observable::CHANGED, m_listener);
        const auto status = m_system->getMotor()->getMotorFlashStatus();
        ASSERT_TRUE(status);
        m_fix->setInitialSnapshot(*status);
        m_fix->setCurrentSnapshot(*status);
        ASSERT_TRUE(m_fix->startProcess(false));
        ASSERT_TRUE(eventually([&] { return !m_fix->isRunning() && m_fix->getState() == State::IDLE; },
                               std::chrono::seconds(60)));
        m_ended = std::chrono::steady_clock::now();
    }

    std::vector<E> errors() const
    {
        std::vector<E> out;
        for (const ProcessError& e : m_fix->getAllErrors())
            for (const auto& row : QorMotorFlashFixError::table())
                if (QorMotorFlashFixError(row.value).getGlobalCode() == e.getGlobalCode())
                    out.push_back(row.value);
        return out;
    }

    FlashState motorFlashState() const
    {
        const auto word = m_motor->module().value(MotorParameter::GANTREL_VAR_2.getParams()[0]->getId());
        return word ? quorra::motor::FlashStates::ofWord(word->front()) : FlashState::NA;
    }

    std::vector<Upload> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }

    std::unique_ptr<SimulatedQuorraBike> m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    std::unique_ptr<FlashablePeer> m_peer;
    SimulatedMotor* m_motor = nullptr;
    SimulatedTorqueSensor* m_sensor = nullptr;
    std::shared_ptr<FWUpdate::QorFWUpdater> m_updater;
    std::shared_ptr<FWUpdate::QorFWUpdater> m_foreign;
    std::shared_ptr<QorMotorFlashFix> m_fix;
    std::shared_ptr<utility::PropertyChangeListener> m_listener;
    std::function<void()> m_beforeConsent;

    mutable std::mutex m_mutex;
    std::optional<Parameters> m_recovery;
    std::vector<std::pair<QString, QString>> m_recoverAsked;
    std::vector<Upload> m_uploads;
    std::vector<State> m_states;
    std::optional<std::chrono::steady_clock::time_point> m_recoveryBegan;
    std::chrono::steady_clock::time_point m_ended;
};

// A progress notifier as the main window's flash dialog.
class RecordingNotifier : public utility::ProgressNotifier
{
public:
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        progress.push_back(fraction);
    }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        finished.push_back(complete);
    }
    std::mutex m_mutex;
    std::vector<double> progress;
    std::vector<bool> finished;
};

} // namespace gantrel::core::process::motorflashfix::test
