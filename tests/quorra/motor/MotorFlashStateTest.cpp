// The motor's flash state and the tool's flag word: the state table, the flag lookup, the
// snapshot's fix rules and text, and the read-modify-write operations against a simulated motor.
#include "MotorFixture.h"

#include "quorra/bike/OEM.h"
#include "quorra/motor/FlashState.h"
#include "quorra/motor/GantrelFlag.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/motor/parameters/MotorParameter.h"

#include <cmath>
#include <limits>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::bike::OEM;
using gantrel::quorra::bike::OEMs;
using gantrel::quorra::motor::FlashState;
using gantrel::quorra::motor::FlashStates;
using gantrel::quorra::motor::GantrelFlag;
using gantrel::quorra::motor::GantrelFlags;
using gantrel::quorra::motor::KickOverrunState;
using gantrel::quorra::motor::MotorFlashStatus;

TEST(FlashStateTest, TheTableHasElevenCodesAndWordsReadTheirLowFourBits)
{
    ASSERT_EQ(FlashStates::Table.rows().size(), 11u);
    EXPECT_EQ(gantrel::quorra::motor::code(FlashState::ERASED_LEGALIZED_NOT_RECOVERED), 10);
    EXPECT_EQ(FlashStates::ofWord(0x0123), FlashState::INTACT_DISABLED);
    EXPECT_EQ(FlashStates::ofWord(0x000C), FlashState::NA);
    EXPECT_EQ(FlashStates::ofWord(0x00F9), FlashState::ERASED_OEM_DATA_RECOVERED);
}

TEST(FlashStateTest, FlagsOfAWordAreThoseWithAllTheirBitsSet)
{
    EXPECT_EQ(GantrelFlags::of(0x01C0),
              (std::vector<GantrelFlag>{GantrelFlag::KICK_OVERRUN_SET, GantrelFlag::FLASH_REPORTED}));
    EXPECT_EQ(GantrelFlags::of(0x0100), std::vector<GantrelFlag>{});
    EXPECT_EQ(GantrelFlags::of(0x10080), std::vector<GantrelFlag>{GantrelFlag::FLASH_REPORTED});
}

TEST(OEMTest, ThirteenRowsWithTheirCountsAndLookups)
{
    ASSERT_EQ(OEMs::rows().size(), 13u);
    const std::array<std::size_t, 13> counts{0, 5, 2, 2, 2, 2, 1, 2, 1, 0, 1, 1, 2};
    std::size_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(OEMs::rows()[i].numbers.size(), counts[i]) << i;
        total += counts[i];
        for (std::int64_t n : OEMs::rows()[i].numbers)
            EXPECT_EQ(OEMs::of(n), OEMs::rows()[i].value);
    }
    EXPECT_EQ(total, 21u);
    EXPECT_EQ(OEMs::of(0), OEM::NO_OEM);
    EXPECT_EQ(OEMs::of(0x12345), OEM::NO_OEM);
}

std::int64_t fw(const char *text)
{
    return motorVersion(text);
}

TEST(MotorFlashStatusTest, TheFixRules)
{
    const std::int64_t brand2 = OEMs::rows()[2].numbers[0];
    const std::int64_t brand1 = OEMs::rows()[1].numbers[0];
    const QString erased = QStringLiteral("0000000000000000");
    const QString serial = QStringLiteral("1234567890123456");
    struct Case
    {
        const char *name;
        MotorFlashStatus status;
        bool needsFixing;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"erased, OEM data recovered",
         {fw("2.0"), erased, false, FlashState::ERASED_OEM_DATA_RECOVERED, 2300, 2300, brand1, 25.0, 25.0},
         false},
        {"erased, state ERASED", {fw("2.0"), erased, false, FlashState::ERASED, 2300, 2300, brand1, 25.0, 25.0}, true},
        {"erased, fully recovered",
         {fw("2.0"), erased, false, FlashState::ERASED_FULLY_RECOVERED, 2300, 2300, brand1, 25.0, 25.0},
         true},
        {"intact", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2300, brand1, 25.0, 25.0}, false},
        {"firmware 1.7", {fw("1.7"), serial, false, FlashState::INTACT, 2300, 2300, brand1, 25.0, 25.0}, true},
        {"firmware 1.6", {fw("1.6"), serial, false, FlashState::INTACT, 2300, 2300, brand1, 25.0, 25.0}, true},
        {"firmware above 1.8", {fw("1.8") + 1, serial, false, FlashState::INTACT, 2300, 2300, brand1, 25.0, 25.0}, false},
        {"no speed limit", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2300, brand1, 0.0, 25.0}, true},
        {"NaN speed", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2300, brand1, nan, 25.0}, false},
        {"no OEM speed", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2300, brand1, 25.0, 0.0}, true},
        {"no OEM speed, wheel 7000", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 7000, brand1, 25.0, 0.0}, false},
        {"state NA", {fw("2.0"), serial, false, FlashState::NA, 2300, 2300, brand1, 25.0, 25.0}, true},
        {"state ERASED_LEGALIZED",
         {fw("2.0"), serial, false, FlashState::ERASED_LEGALIZED, 2300, 2300, brand1, 25.0, 25.0},
         true},
        {"brand 2 with 2650", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2650, brand2, 25.0, 25.0}, true},
        {"brand 1 with 2650", {fw("2.0"), serial, false, FlashState::INTACT, 2300, 2650, brand1, 25.0, 25.0}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status.needsFixing(), c.needsFixing) << c.name;
}

TEST(MotorFlashStatusTest, TextForm)
{
    const MotorFlashStatus status(42, QStringLiteral("0000000000000000"), true, FlashState::ERASED, 2300, 2650,
                                  OEMs::rows()[2].numbers[0], 25.0, 1.0e7);
    EXPECT_TRUE(status.flashErased());
    EXPECT_EQ(status.toString(),
              QStringLiteral("MotorFlashStatus{flashState=ERASED, serialNumber='0000000000000000', flashErased=true, "
                             "cloudReported=true, fwVersion=42, wheelLength=2300, wheelLengthOEM=2650, maxSpeed=25.0, "
                             "maxSpeedOEM=1.0E7, oem=BRAND_02}"));
    const MotorFlashStatus noSerial(1, std::nullopt, false, FlashState::NA, 0, 0, 0, 0.0005, 0.0);
    EXPECT_FALSE(noSerial.flashErased());
    EXPECT_TRUE(noSerial.toString().contains(QStringLiteral("serialNumber='null'")));
    EXPECT_TRUE(noSerial.toString().contains(QStringLiteral("maxSpeed=5.0E-4")));
    EXPECT_TRUE(noSerial.toString().contains(QStringLiteral("oem=NO_OEM")));
}

class MotorFlagWordTest : public MotorFixture
{
protected:
    // timings: the fixture's short answer waits suit the tests of unanswered words; a test of a
    // word that is answered takes the shipped ones, so that a loaded machine cannot make a read
    // miss its wait.
    void buildWith(std::int32_t var1, std::int32_t var2, gantrel::quorra::QuorraModule::Timings timings = kFast)
    {
        m_timings = timings;
        build({}, true);
        m_sim->setTyped(gantrel::quorra::motor::parameters::MotorParameter::GANTREL_VAR_1, std::int32_t{var1});
        m_sim->setTyped(gantrel::quorra::motor::parameters::MotorParameter::GANTREL_VAR_2, std::int32_t{var2});
        // Let the production read that follows the connection settle, then read the words again.
        ASSERT_TRUE(eventually([&] { return m_motor->getGantrelVar1().has_value(); }));
        gantrel::quorra::parameters::Parameters words(gantrel::quorra::parameters::Reader{}.add(
            {&gantrel::quorra::motor::parameters::MotorParameter::GANTREL_VAR_1,
             &gantrel::quorra::motor::parameters::MotorParameter::GANTREL_VAR_2}));
        ASSERT_TRUE(m_motor->readParameters(words));
    }
    std::vector<std::int64_t> simWord(std::uint32_t id)
    {
        return m_sim->module().value(id).value_or(std::vector<std::int64_t>{});
    }
    void beforeBinding() override { m_motor->setTimings(m_timings); }

    gantrel::quorra::QuorraModule::Timings m_timings = kFast;
};

TEST_F(MotorFlagWordTest, WritingTheFlashStateKeepsBitsFourToSevenAndClearsTheHighByte)
{
    buildWith(0x0000, 0x0123, gantrel::quorra::QuorraModule::Timings{});
    EXPECT_EQ(m_motor->getFlashState(), FlashState::INTACT_DISABLED);
    EXPECT_TRUE(m_motor->writeFlashState(FlashState::ERASED_LEGALIZED));
    EXPECT_EQ(simWord(75), std::vector<std::int64_t>{0x0026});
    EXPECT_EQ(m_motor->getFlashState(), FlashState::ERASED_LEGALIZED);
}

TEST_F(MotorFlagWordTest, AFlashStateWriteReportsFalseUnlessTheReadBackEqualsTheWrittenWord)
{
    buildWith(0x0000, 0x0001);
    m_sim->module().keepValue(75); // the write is answered, the word stays
    EXPECT_FALSE(m_motor->writeFlashState(FlashState::ERASED));
    EXPECT_EQ(m_motor->getFlashState(), FlashState::INTACT);
    m_sim->module().setSilent(true);
    EXPECT_FALSE(m_motor->writeFlashState(FlashState::ERASED));
}

TEST_F(MotorFlagWordTest, AFlagWordThatNeverReadsBackEndsUnknown)
{
    buildWith(0x00C0, 0x0001);
    Collected<KickOverrunState> states;
    collect(MotorProperty::KICK_OVERRUN_STATUS(), states);
    m_sim->module().keepValue(69); // reads back 0x00C0 whatever is written
    m_sim->clearRecords();
    m_motor->writeGantrelFlag(GantrelFlag::FLASH_REPORTED, false);
    // Every request is recorded by the simulated motor before it is counted.
    settle();
    std::size_t writes = 0;
    for (const auto &r : m_sim->requestsFor(69))
        writes += r.write ? 1 : 0;
    EXPECT_EQ(writes, 3u);
    EXPECT_FALSE(m_motor->getGantrelVar1().has_value());
    ASSERT_FALSE(states.values().empty());
    EXPECT_EQ(states.values().back(), KickOverrunState::NA);
}

TEST_F(MotorFlagWordTest, ClearingAFlagWritesOnlyTheOtherKnownBits)
{
    buildWith(0x00C3, 0x0001);
    m_motor->writeGantrelFlag(GantrelFlag::KICK_OVERRUN_SET, false);
    EXPECT_EQ(simWord(69), std::vector<std::int64_t>{0x0080});
    EXPECT_EQ(m_motor->getGantrelVar1(), 0x0080);
    EXPECT_EQ(m_motor->getKickOverrunState(), KickOverrunState::INTACT);
}

TEST_F(MotorFlagWordTest, AnUnknownFlagWordOnASilentMotorIsNeverWritten)
{
    build({}, false); // no words in the table: the production read brings none
    ASSERT_TRUE(eventually([&] { return !m_sim->requestsFor(69).empty(); }));
    m_sim->module().setSilent(true);
    m_sim->clearRecords();
    m_motor->writeGantrelFlag(GantrelFlag::FLASH_REPORTED, true);
    // Read attempts only (how many go out depends on when the silent motor counts as gone).
    EXPECT_TRUE(eventually([&] { return !m_sim->requestsFor(69).empty(); }));
    const auto requests = m_sim->requestsFor(69);
    for (const auto &r : requests)
        EXPECT_FALSE(r.write);
    EXPECT_EQ(m_motor->getKickOverrunState(), KickOverrunState::NA);
}

} // namespace
} // namespace gantrel::test::quorra
