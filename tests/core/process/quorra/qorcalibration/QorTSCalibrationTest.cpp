// The torque-sensor calibration run on the simulated bike with shortened waits: a script plays
// the bike (charge and supply frames, a motor that turns at the speed it is commanded, the
// crank's cadence, the technician's hands-off answer); the zero-offset step runs against a
// scripted sensor.
#include "core/process/quorra/qorcalibration/QorTSCalibration.h"
#include "support/core/ShortCalibrationSettings.h"

#include "core/process/quorra/qorcalibration/FakeZeroOffsetSensor.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/motor/Motor.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"

#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>

namespace gantrel::core::process::qorcalibration {

using ::gantrel::test::eventually;
namespace {

using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::SimulatedBattery;
using gantrel::test::quorra::SimulatedDisplay;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;
using gantrel::test::quorra::SimulatedRangeExtender;
using gantrel::test::quorra::SimulatedTorqueSensor;
using gantrel::test::quorra::TestKeyStore;
using helpers::qor_ms_ts_calibration::AVZCalibrator;
using helpers::qor_ms_ts_calibration::DTCLog;
using State = QorTSCalibration::State;
using CANID = quorra::QorCANMessage::CANID;
using std::chrono::milliseconds;

// What the bike does during one run.
struct BikeScript
{
    bool rangeExtenderOnly = false;
    int stateOfCharge = 80;
    std::uint32_t sensorFirmware = 0x02050000;
    double instructionCadence = 30.0;
    // Once a sampling window has passed, the hand cadence becomes this one.
    double steadyCadence = 30.0;
    int speedBeforeRamp = 700;
    double finalCadence = 62.0;
    // The technician's answer to the hands-off question; none: no answer.
    std::optional<bool> handsOff = true;
    // The scripted sensor's result: SUCCESS (btc off, good windows) or FAILED_P2P_HIGH.
    bool p2pHigh = false;
};

struct Upload
{
    QString content;
    QString name;
};

QorTSCalibration::Settings shortSettings()
{
    auto s = gantrel::test::shortCalibrationSettings();
    // The ramp's steps are read off the motor's frames: a wide margin of frame cycles per step
    // keeps every step on the bus also on a loaded machine.
    s.timings.rampStepPause = milliseconds(40);
    return s;
}

class QorTSCalibrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        quorra::QuorraKeys::resetForTesting();
        ASSERT_TRUE(quorra::QuorraKeys::install(TestKeyStore::keys()));
    }
    void TearDown() override
    {
        stopScript();
        if (auto instance = QorTSCalibration::getInstance()) {
            instance->destroy();
            instance->shutDown();
        }
        m_bike.reset();
        QuorraProcessContext::resetForTesting();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    void buildBike(const BikeScript& script)
    {
        m_script = script;
        m_bike = std::make_unique<SimulatedQuorraBike>();
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        m_system = std::make_shared<quorra::QorSystem>(options);
        quorra::motor::Motor::CommandTimings ct;
        ct.presetPause = milliseconds(1);
        ct.cycle = milliseconds(2);
        ct.stopPause = milliseconds(1);
        m_system->getMotor()->setCommandTimings(ct);
        for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
                 m_system->getMotor().get(), m_system->getBattery().get(), m_system->getTorqueSensor().get(),
                 m_system->getRangeExtender().get(), m_system->getDisplay().get()}) {
            quorra::QuorraModule::Timings t = module->timings();
            t.batchWaitPerRequestMs = 20;
            t.singleReadTimeoutMs = 100;
            module->setTimings(t);
        }
        QuorraProcessContext::Providers providers;
        providers.qorSystem = [system = m_system] { return system; };
        QuorraProcessContext::install(providers);

        SimulatedMotor::Options mo;
        mo.heartBeatPeriod = milliseconds(30);
        m_motor = &m_bike->add<SimulatedMotor>(mo);
        m_motor->setProductionData(QStringLiteral("1234567890123456"));
        SimulatedTorqueSensor::Options to;
        to.fwVersion = script.sensorFirmware;
        to.heartBeatPeriod = milliseconds(30);
        m_sensor = &m_bike->add<SimulatedTorqueSensor>(to);
        SimulatedDisplay::Options d;
        d.heartBeatPeriod = milliseconds(30);
        m_bike->add<SimulatedDisplay>(d);
        if (script.rangeExtenderOnly) {
            SimulatedBattery::Options r = SimulatedRangeExtender::defaults();
            r.heartBeatPeriod = milliseconds(30);
            m_energy = &m_bike->add<SimulatedRangeExtender>(r);
        } else {
            SimulatedBattery::Options b;
            b.heartBeatPeriod = milliseconds(30);
            m_energy = &m_bike->add<SimulatedBattery>(b);
        }
        // On the bus only once every module holds its data: a motor read before its production
        // data are set answers "invalid parameter", and that first read is not made again.
        m_system->forceSetCANInterface(m_bike->toolEnd());
        const auto ready = [&] {
            quorra::QuorraModule* energy = script.rangeExtenderOnly
                                               ? static_cast<quorra::QuorraModule*>(m_system->getRangeExtender().get())
                                               : static_cast<quorra::QuorraModule*>(m_system->getBattery().get());
            return m_system->getMotor()->isAppConnected() && m_system->getTorqueSensor()->isAppConnected()
                   && m_system->getDisplay()->isAppConnected() && energy->isAppConnected();
        };
        ASSERT_TRUE(eventually(ready));
    }

    std::shared_ptr<QorTSCalibration> makeCalibration()
    {
        QorTSCalibration::Settings s = shortSettings();
        s.uploader = [this](const QString& content, const QString& name) {
            std::lock_guard lock(m_mutex);
            m_uploads.push_back({content, name});
            m_changed.notify_all();
            return true;
        };
        s.runAsync = [](std::function<void()> task) { task(); };
        const bool p2pHigh = m_script.p2pHigh;
        s.sensorAccess = [this, p2pHigh](const std::shared_ptr<quorra::torquesensor::TorqueSensor>&) {
            auto fake = std::make_shared<test::FakeZeroOffsetSensor>();
            DTCLog table;
            table.dtcInhibit = p2pHigh;
            table.dtcCounter = 7;
            const auto v = AVZCalibrator::btcTable(0.2);
            for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
                table.dtcLutValues[i] = v[i];
            fake->table = table;
            if (p2pHigh)
                fake->windows = {{0.5, 25.0}};
            else
                fake->windows = {{0.0}, {0.0}};
            m_fakeSensor = fake;
            return std::static_pointer_cast<helpers::qor_ms_ts_calibration::ZeroOffsetSensor>(fake);
        };
        return QorTSCalibration::init(std::move(s));
    }

    // The bike's side: frames every 10 ms, the motor following its commanded speed, the crank's
    // cadence and a yes whenever the hands-off question is open.
    void startScript()
    {
        m_scriptThread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(milliseconds(10));
                playOnce();
            }
        });
    }
    void stopScript()
    {
        if (m_scriptThread.joinable()) {
            m_scriptThread.request_stop();
            m_scriptThread.join();
        }
    }

    void playOnce()
    {
        const auto soc = static_cast<std::uint8_t>(m_script.stateOfCharge);
        m_energy->sendFrame(m_script.rangeExtenderOnly ? CANID::RangeExtChargeHealth : CANID::BattChargeHealth,
                            {soc, 95, 10, 0, 0x10, 0x27, 0x10, 0x27});
        // Gear 25.0 C, high side 36 V, low side 12 V.
        m_motor->sendFrame(CANID::MotorStatus2, {0xfa, 0x00, 0xa0, 0x8c, 0xe0, 0x2e, 90});
        const auto [speed, ramped] = motorSpeed();
        m_motor->sendFrame(CANID::MotorDriveStatus,
                           {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(speed), static_cast<std::uint8_t>(speed >> 8)});
        auto calibration = QorTSCalibration::getInstance();
        const State state = calibration ? calibration->getState() : State::IDLE;
        double cadence = m_script.instructionCadence;
        if (state == State::RUNNING && ramped)
            cadence = m_script.finalCadence;
        else if (m_console->lines().filter(QStringLiteral("minCadence: ")).size() > 0)
            cadence = m_script.steadyCadence;
        m_sensor->sendTorqueCadence(0, static_cast<std::int16_t>(std::lround(cadence * 10)));
        if (state == State::WAITING_HANDS_OFF) {
            // The stop of a commanded run takes its worker a moment: the answer waits for it,
            // however long a loaded machine takes, where the motor did not join (its stop is
            // asserted); elsewhere the motor keeps turning and the answer comes after 20 frames.
            const bool running = m_system->getMotor()->isCommandRunning();
            if (!running)
                m_stoppedAtQuestion.store(true);
            const bool stopDue = m_script.speedBeforeRamp == 0;
            if (m_script.handsOff && (!running || (!stopDue && ++m_questionTicks >= 20))) {
                m_questionTicks = 0;
                QorTSCalibration::answerHandsOff(*m_script.handsOff);
            }
        }
    }

    // The speed the motor turns at: none before it is commanded, the speed before the ramp while
    // it joins the crank, then the commanded speed of the ramp.
    std::pair<int, bool> motorSpeed() const
    {
        const auto frames = m_motor->testFrames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (it->control)
                continue;
            if (it->second == 300)
                return {it->first, true};
            return {m_script.speedBeforeRamp, false};
        }
        return {0, false};
    }

    // The distinct speeds commanded with the ramp's torque, ascending (the bus's dispatcher
    // threads may deliver two frames out of order).
    std::vector<int> rampSpeeds() const
    {
        std::set<int> speeds;
        for (const auto& f : m_motor->testFrames())
            if (!f.control && f.second == 300)
                speeds.insert(f.first);
        return {speeds.begin(), speeds.end()};
    }

    bool waitFinished(QorTSCalibration& calibration, milliseconds limit = milliseconds(30000))
    {
        return eventually([&] { return calibration.getState() == State::FINISHED && !calibration.isRunning(); }, limit);
    }

    static QStringList codes(const QorTSCalibration& calibration)
    {
        QStringList list;
        for (const auto& e : calibration.getAllErrors())
            list << e.getGlobalCode();
        return list;
    }
    static QString code(QorTSCalibrationError::E e) { return QorTSCalibrationError(e).getGlobalCode(); }

    std::vector<Upload> uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::unique_ptr<SimulatedQuorraBike> m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    SimulatedMotor* m_motor = nullptr;
    SimulatedTorqueSensor* m_sensor = nullptr;
    SimulatedBattery* m_energy = nullptr;
    std::shared_ptr<test::FakeZeroOffsetSensor> m_fakeSensor;
    BikeScript m_script;
    std::jthread m_scriptThread;
    std::atomic<bool> m_stoppedAtQuestion{false}; // no commanded run while the question was open
    int m_questionTicks = 0;                      // the script thread's own
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Upload> m_uploads;
};

std::vector<int> stepsFrom(int first, int step, int last)
{
    std::vector<int> v;
    for (int s = first; s <= last; s += step)
        v.push_back(s);
    return v;
}

TEST_F(QorTSCalibrationTest, RunsOnTheBikeAsItBehaves)
{
    using E = QorTSCalibrationError::E;
    using Reason = QorTSCalibration::RepeatReason;
    struct Case
    {
        const char* name;
        BikeScript script;
        QStringList errors;
        std::vector<int> ramp; // empty: not checked
        bool calibrated;       // the zero-offset step ran
        Reason repeated;       // why the last repeated attempt was made (NONE: none was)
    };
    const auto script = [](auto change) {
        BikeScript s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"a hand cadence of exactly 20.0 never passes the instruction",
         script([](BikeScript& s) { s.instructionCadence = s.steadyCadence = 20.0; }),
         {code(E::MANUAL_PEDALING_TIMED_OUT)},
         {},
         false,
         Reason::NONE},
        {"the steady check accepts 20.0; the ramp from 700 goes in steps of 40",
         script([](BikeScript& s) {
             s.instructionCadence = 20.5;
             s.steadyCadence = 20.0;
         }),
         {},
         stepsFrom(700, 40, 2700),
         true,
         Reason::NONE},
        {"the ramp from 2300 goes in steps of 10",
         script([](BikeScript& s) { s.speedBeforeRamp = 2300; }),
         {},
         stepsFrom(2300, 10, 2700),
         true,
         Reason::NONE},
        {"from 2800 there is no ramp step",
         script([](BikeScript& s) { s.speedBeforeRamp = 2800; }),
         {},
         {2800},
         true,
         Reason::NONE},
        {"final cadence 57.0 passes", script([](BikeScript& s) { s.finalCadence = 57.0; }), {}, {}, true, Reason::NONE},
        {"final cadence 67.0 passes", script([](BikeScript& s) { s.finalCadence = 67.0; }), {}, {}, true, Reason::NONE},
        {"56.9 passes at 2700 rpm with sensor firmware 2.7.0",
         script([](BikeScript& s) {
             s.finalCadence = 56.9;
             s.sensorFirmware = 0x02070000;
         }),
         {},
         {},
         true,
         Reason::NONE},
        {"56.9 with older sensor firmware fails all three attempts",
         script([](BikeScript& s) { s.finalCadence = 56.9; }),
         {code(E::CADENCE_LOWER_THAN_EXPECTED)},
         {},
         false,
         Reason::CRANK_NOT_FOLLOWING},
        {"a range extender at 19 % is too low",
         script([](BikeScript& s) {
             s.rangeExtenderOnly = true;
             s.stateOfCharge = 19;
         }),
         {code(E::BATTERY_VOLTAGE_LOW)},
         {},
         false,
         Reason::NONE},
        {"a battery at 19 % is too low although it is connected",
         script([](BikeScript& s) { s.stateOfCharge = 19; }),
         {code(E::BATTERY_VOLTAGE_LOW)},
         {},
         false,
         Reason::NONE},
        {"a motor that does not move and a no end the run as a stop",
         script([](BikeScript& s) {
             s.speedBeforeRamp = 0;
             s.handsOff = false;
         }),
         {code(E::EXIT_BY_USER)},
         {},
         false,
         Reason::MOTOR_NOT_MOVING},
        {"a cadence that drops below 20 after the instruction repeats the attempt",
         script([](BikeScript& s) { s.steadyCadence = 10.0; }),
         {code(E::MANUAL_PEDALING_TIMED_OUT)},
         {},
         false,
         Reason::CADENCE_NOT_STEADY},
        {"a zero-offset p2p above the limit still ends well",
         script([](BikeScript& s) { s.p2pHigh = true; }),
         {},
         {},
         true,
         Reason::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(m_mutex);
            m_uploads.clear();
        }
        m_console->clear();
        m_fakeSensor.reset();
        m_stoppedAtQuestion.store(false);
        m_questionTicks = 0;
        buildBike(c.script);
        auto calibration = makeCalibration();
        EXPECT_EQ(calibration->getState(), State::IDLE);
        startScript();
        ASSERT_TRUE(calibration->start());
        ASSERT_TRUE(waitFinished(*calibration));
        stopScript();

        EXPECT_EQ(codes(*calibration), c.errors);
        if (!c.ramp.empty()) {
            const auto speeds = rampSpeeds();
            ASSERT_FALSE(speeds.empty());
            QStringList seen;
            for (int v : speeds)
                seen << QString::number(v);
            EXPECT_EQ(speeds, c.ramp) << seen.join(u' ').toStdString();
        }
        EXPECT_EQ(calibration->getCalibrationLog().has_value(), c.calibrated);
        EXPECT_EQ(calibration->getRepeatReason(), c.repeated);
        if (c.script.speedBeforeRamp == 0) {
            // The motor that did not join is stopped before the technician is asked to let go.
            EXPECT_TRUE(m_stoppedAtQuestion.load());
            EXPECT_TRUE(calibration->isStopped());
        }
        // The commanded run's worker ends shortly after the stop.
        EXPECT_TRUE(eventually([&] { return !m_system->getMotor()->isCommandRunning(); }, milliseconds(1000)));

        const auto sent = uploads();
        ASSERT_EQ(sent.size(), 1u);
        static const QRegularExpression name(QStringLiteral(
            "^process_272/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}-[0-9]{10}\\.json$"));
        EXPECT_TRUE(name.match(sent[0].name).hasMatch()) << sent[0].name.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(sent[0].content.toUtf8()).object();
        EXPECT_EQ(json.value(QStringLiteral("version")).toInt(), 3);
        EXPECT_EQ(json.contains(QStringLiteral("calibrationLog")), c.calibrated);
        EXPECT_EQ(json.contains(QStringLiteral("Errors")), !c.errors.isEmpty());

        calibration->destroy();
        calibration->shutDown();
        m_bike.reset();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
    }
}

TEST_F(QorTSCalibrationTest, AStopDuringTheQuestionEndsTheRunAndTheMotor)
{
    BikeScript s;
    s.handsOff.reset();
    buildBike(s);
    auto calibration = makeCalibration();
    startScript();
    ASSERT_TRUE(calibration->start());
    ASSERT_TRUE(eventually([&] { return calibration->getState() == State::WAITING_HANDS_OFF; }));
    EXPECT_TRUE(m_system->getMotor()->isCommandRunning());
    calibration->stopProcess();
    // Well before the 2 s the question would wait.
    ASSERT_TRUE(waitFinished(*calibration, milliseconds(1500)));
    stopScript();
    EXPECT_TRUE(calibration->isStopped());
    EXPECT_EQ(codes(*calibration), QStringList{ProcessError::STOPPED_BY_USER().getGlobalCode()});
    // The commanded run's worker ends shortly after the stop.
    EXPECT_TRUE(eventually([&] { return !m_system->getMotor()->isCommandRunning(); }, milliseconds(1000)));
    EXPECT_FALSE(calibration->getCalibrationLog().has_value());
    ASSERT_EQ(uploads().size(), 1u);
}

TEST_F(QorTSCalibrationTest, InitReplacesTheCurrentInstance)
{
    auto first = QorTSCalibration::init(shortSettings());
    EXPECT_EQ(QorTSCalibration::getInstance(), first);
    auto second = QorTSCalibration::init(shortSettings());
    EXPECT_EQ(QorTSCalibration::getInstance(), second);
    EXPECT_NE(first, second);
    second->destroy();
    EXPECT_EQ(QorTSCalibration::getInstance(), nullptr);
}

} // namespace
} // namespace gantrel::core::process::qorcalibration
