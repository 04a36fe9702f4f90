// The motor module against a simulated motor: status and error frames into records and keys,
// production data per firmware, the flash-status snapshot, restarts, keep-alive and the
// kick-overrun write hook.
#include "MotorFixture.h"

#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"

#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::ModuleType;
using gantrel::quorra::motor::FlashState;
using gantrel::quorra::motor::KickOverrunState;
using gantrel::quorra::motor::MotorErrors1;
using gantrel::quorra::motor::MotorFlashStatus;
using gantrel::quorra::motor::MotorRangeExtStatus;
using gantrel::quorra::motor::MotorStatus1;
using gantrel::quorra::motor::MotorSpeedSensor;
using gantrel::quorra::motor::parameters::MotorParameter;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::Value;
using gantrel::quorra::parameters::Writer;

class MotorTest : public MotorFixture
{
protected:
    void beforeBinding() override
    {
        collect(MotorProperty::PARAMETERS(), m_parameters);
        collect(MotorProperty::FLASH_STATUS(), m_flashStatus);
        collect(MotorProperty::KICK_OVERRUN_STATUS(), m_kickStates);
    }
    // Waits for the production-data read that follows the entry into APP_CONNECTED.
    void awaitProductionData()
    {
        ASSERT_TRUE(eventually([&] { return m_parameters.size() >= 1; }));
    }

    Collected<Parameters> m_parameters;
    Collected<MotorFlashStatus> m_flashStatus;
    Collected<KickOverrunState> m_kickStates;
};

TEST_F(MotorTest, StatusFramesAreKeptAndPublished)
{
    build();
    Collected<MotorStatus1> status1;
    Collected<MotorSpeedSensor> speed;
    collect(MotorProperty::STATUS_1(), status1);
    collect(MotorProperty::SPEED_SENSOR(), speed);

    const std::vector<std::uint8_t> s1{0x09, 0x22, 0x10, 0x27, 0x64, 0x00, 0x32, 0x05};
    const std::vector<std::uint8_t> ss{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ASSERT_TRUE(m_sim->sendFrame(CANID::MotorStatus1, s1));
    ASSERT_TRUE(m_sim->sendFrame(CANID::MotorSpeedSensor, ss));
    ASSERT_TRUE(eventually([&] { return status1.size() == 1 && speed.size() == 1; }));
    EXPECT_EQ(status1.values()[0], MotorStatus1(s1));
    EXPECT_EQ(m_motor->getMotorStatus1(), MotorStatus1(s1));
    EXPECT_EQ(m_motor->getMotorSpeedSensor(), MotorSpeedSensor(ss));

    // A frame shorter than its record is dropped: nothing published, the record stays.
    ASSERT_TRUE(m_sim->sendFrame(CANID::MotorStatus1, {0x01, 0x02}));
    settle(); // the frame has been handled
    EXPECT_EQ(status1.size(), 1u);
    EXPECT_EQ(m_motor->getMotorStatus1(), MotorStatus1(s1));
}

TEST_F(MotorTest, RangeExtenderFramesArePublishedButNotKept)
{
    build();
    Collected<MotorRangeExtStatus> range;
    collect(MotorProperty::RANGE_EXTENDER_STATUS(), range);
    const std::vector<std::uint8_t> payload{0x01, 0x02, 0x00, 0x00};
    ASSERT_TRUE(m_sim->sendFrame(CANID::MotorRangeExtStatus, payload));
    ASSERT_TRUE(eventually([&] { return range.size() == 1; }));
    EXPECT_EQ(range.values()[0], MotorRangeExtStatus(payload, m_motor->getRawFWVersion()));
    EXPECT_EQ(m_motor->getMotorRangeExtStatus(), MotorRangeExtStatus{});
}

TEST_F(MotorTest, ErrorFramesNameTheModuleTypeOnlyInApplicationMode)
{
    const std::vector<std::uint8_t> payload{0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    struct Case
    {
        std::uint8_t status;
        std::optional<ModuleType> type;
    };
    for (const Case c : {Case{0x00, ModuleType::MOTOR_G4}, Case{0x06, std::nullopt}}) {
        SCOPED_TRACE(c.status);
        build(SimulatedMotor::Options{.status = c.status}, false);
        Collected<MotorErrors1> errors;
        collect(MotorProperty::ERRORS1(), errors);
        ASSERT_TRUE(m_sim->sendFrame(CANID::MotorErrFlags1, payload));
        ASSERT_TRUE(eventually([&] { return errors.size() == 1; }));
        EXPECT_EQ(errors.values()[0], MotorErrors1(payload, c.type));
        drop();
    }
}

TEST_F(MotorTest, ProductionDataReadsMoreParametersOnNewerFirmware)
{
    struct Case
    {
        const char *version;
        std::size_t parameters;
    };
    for (const Case c : {Case{"1.5", 13}, Case{"1.6", 15}, Case{"2.4", 15}, Case{"2.5-1", 16}}) {
        SCOPED_TRACE(c.version);
        build(SimulatedMotor::Options{.fwVersion = motorVersion(c.version)});
        awaitProductionData();
        ASSERT_NE(m_parameters.values()[0].getReader(), nullptr);
        EXPECT_EQ(m_parameters.values()[0].getReader()->size(), c.parameters);
        EXPECT_EQ(m_motor->getSerialNumber(), QStringLiteral("1234567890123456"));
        EXPECT_EQ(m_motor->getGantrelVar1(), 0);
        EXPECT_EQ(m_motor->getFlashState(), FlashState::INTACT);
        EXPECT_EQ(m_motor->getKickOverrunState(), KickOverrunState::INTACT);
        drop();
        m_parameters.clear();
    }
}

TEST_F(MotorTest, AProductionReadBuildsTheFlashStatusSnapshot)
{
    build();
    awaitProductionData();
    ASSERT_TRUE(eventually([&] { return m_flashStatus.size() == 1; }));
    const MotorFlashStatus status = m_flashStatus.values()[0];
    EXPECT_EQ(m_motor->getMotorFlashStatus(), status);
    EXPECT_EQ(status.serialNumber(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(status.flashState(), FlashState::INTACT);
    EXPECT_EQ(status.wheelLengthOEM(), 2300);
    EXPECT_DOUBLE_EQ(status.maxSpeed(), 25.0);
    EXPECT_EQ(status.fwVersion(), static_cast<std::int64_t>(m_motor->getRawFWVersion()));
    EXPECT_FALSE(status.needsFixing());
    EXPECT_EQ(m_kickStates.values(), std::vector<KickOverrunState>{KickOverrunState::INTACT});
}

TEST_F(MotorTest, AFlashStatusNeedsAllFiveValuesInOneBatch)
{
    build();
    awaitProductionData();
    ASSERT_TRUE(eventually([&] { return m_flashStatus.size() == 1; }));

    // No serial number in the batch: the one read before still counts.
    Parameters withoutSerial(MotorParameter::toRead().add(
        {&MotorParameter::WHEEL_CIRCUMFERENCE, &MotorParameter::WHEEL_CIRCUMFERENCE_OEM,
         &MotorParameter::BIKE_MAX_SPEED, &MotorParameter::BIKE_MAX_SPEED_OEM, &MotorParameter::OEM_SERIAL_NUMBER}));
    ASSERT_TRUE(m_motor->readParameters(withoutSerial));
    EXPECT_EQ(m_flashStatus.size(), 2u);

    // Without the OEM speed: no snapshot, the last one stays.
    Parameters withoutOemSpeed(
        MotorParameter::toRead().add({&MotorParameter::WHEEL_CIRCUMFERENCE, &MotorParameter::WHEEL_CIRCUMFERENCE_OEM,
                                      &MotorParameter::BIKE_MAX_SPEED, &MotorParameter::OEM_SERIAL_NUMBER}));
    ASSERT_TRUE(m_motor->readParameters(withoutOemSpeed));
    EXPECT_EQ(m_flashStatus.size(), 2u);
    EXPECT_TRUE(m_motor->getMotorFlashStatus().has_value());
    // A batch without the flag word publishes no kick-overrun state; every batch publishes itself.
    EXPECT_EQ(m_kickStates.size(), 1u);
    EXPECT_EQ(m_parameters.size(), 3u);
}

TEST_F(MotorTest, RestartTakesThePathOfTheModulesMode)
{
    struct Case
    {
        std::uint8_t status;
        bool toBootloader;
        std::uint32_t id; // 1 Rst, 2 Go2BL
        bool factoryTest;
    };
    for (const Case c : {Case{0x00, false, 1, false}, Case{0x00, true, 2, false}, Case{0x06, false, 1, true},
                         Case{0x06, true, 2, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " " << c.toBootloader);
        build(SimulatedMotor::Options{.status = c.status}, false);
        m_sim->clearRecords();
        m_motor->restart(c.toBootloader);
        ASSERT_TRUE(eventually([&] { return !m_sim->requestsFor(c.id).empty(); }));
        const auto request = m_sim->requestsFor(c.id)[0];
        EXPECT_FALSE(request.write);
        EXPECT_EQ(request.factoryTest, c.factoryTest);
        drop();
    }
}

TEST_F(MotorTest, KeepAliveIsSentOnlyInApplicationMode)
{
    build();
    m_sim->clearRecords();
    EXPECT_TRUE(m_motor->setBikeAlive());
    ASSERT_TRUE(eventually([&] { return m_sim->requestsFor(16).size() == 1; }));
    EXPECT_EQ(m_sim->requestsFor(16)[0].data[0], 1);
    drop();

    build(SimulatedMotor::Options{.status = 0x83}, false);
    ASSERT_EQ(m_motor->getState(), ModuleState::BL_CONNECTED);
    m_sim->clearRecords();
    EXPECT_FALSE(m_motor->setBikeAlive());
    // In bootloader mode the restart goes to the bootloader, not to the parameter ids.
    auto timings = m_motor->getBootloader().timings();
    timings.restartWait = std::chrono::milliseconds(50);
    m_motor->getBootloader().setTimings(timings);
    m_motor->restart(false);
    EXPECT_TRUE(m_sim->requests().empty());
}

TEST_F(MotorTest, WritingTheKickOverrunEnableMarksItChosenByHandOnce)
{
    build();
    awaitProductionData();
    Writer writer;
    writer.add(MotorParameter::ENABLE_OVERRUN, Value{true});
    const Parameters set(std::move(writer));
    m_sim->clearRecords();
    EXPECT_TRUE(m_motor->writeParameters(set));
    ASSERT_TRUE(eventually([&] { return m_motor->getKickOverrunState() == KickOverrunState::MANUALLY_SELECTED; }));
    EXPECT_EQ(m_sim->module().value(69), std::vector<std::int64_t>{0x40});
    ASSERT_TRUE(eventually([&] {
        const auto states = m_kickStates.values();
        return !states.empty() && states.back() == KickOverrunState::MANUALLY_SELECTED;
    }));

    // Already chosen by hand: the flag word is left alone.
    m_sim->clearRecords();
    EXPECT_TRUE(m_motor->writeParameters(set));
    // The flag is written by a background task the write starts: once none runs, its requests
    // have been answered.
    ASSERT_TRUE(eventually([&] { return m_motor->backgroundTasksRunning() == 0; }));
    for (const auto &request : m_sim->requestsFor(69))
        EXPECT_FALSE(request.write);
}

} // namespace
} // namespace gantrel::test::quorra
