// The live-data blocks of the Quorra system report: each row's label, in its order, shows the
// snapshot field that the report's documented layout names for it. Every field holds a text of
// its own, so a row that shows a neighbour's value is seen.
#include "core/ServiceGantrelApp.h"
#include "core/data/quorra/QorSystemReportRows.h"
#include "core/helpers/Preferences.h"
#include "support/core/ShellFixture.h"

#include <utility>
#include <vector>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::data::QorSystemReportRows;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::QorLiveData;
using gantrel::core::settings::Settings;
using Rows = QorSystemReportRows::Rows;
using F = QorLiveData::Field;

namespace {

// One entry serves both sides of the test: field and fieldName fill the snapshot, while label and
// fieldName give the expected row.
struct Expected
{
    const char* label;
    F field;
    const char* fieldName;
};

using Block = std::vector<Expected>;

// The macro takes the field once and derives both its value and its name, so the two cannot drift
// apart. ROW("TICKS: ", ticks) becomes {"TICKS: ", F::ticks, "ticks"}, and the row must then show
// "ticks value".
#define ROW(label, field) \
    Expected \
    { \
        label, F::field, #field \
    }

// Some labels and field names do not resemble each other, as with "BATTERY STACK VOLTAGE: " and
// batterycurrentDevilery. The pairing in this table is what counts, so it must not be rearranged
// by the sound of the names.
const Block kElectrical{
    ROW("VOLTAGE 12V: ", voltageLogic),
    ROW("VOLTAGE 48V: ", voltagePower),
    ROW("BATTERY SOC: ", batterySOC),
    ROW("AVAILABLE SOC: ", batteryRSOC),
    ROW("BATTERY SOH: ", batterySOH),
    ROW("REMAINING BATTERY: ", batteryRemainingCapacity),
    ROW("BATTERY OUTPUT: ", batterydischargeState),
    ROW("BATTERY STATE: ", batteryChargeState),
    ROW("BATTERY STACK VOLTAGE: ", batterycurrentDevilery),
    ROW("LOWEST CELL VOLTAGE: ", batteryDischargeSetState),
    ROW("HIGHEST CELL VOLTAGE: ", batteryHighestCellV),
};

const Block kMotor{
    ROW("MOTOR POWER FACTOR: ", powerFactorMotor),
    ROW("SUPPORT LEVEL SET: ", supportLevelSet),
    ROW("MOTOR MACHINE STATE: ", motorMachineState),
    ROW("MOTOR CURRENT: ", currentMotor),
    ROW("MOTOR TORQUE: ", torqueMotor),
    ROW("MOTOR RPMs: ", rpmsMotor),
    ROW("MOTOR OUTPUT POWER: ", motorOutputPower),
    ROW("DIGITALLY LOCKED: ", bikeDigitallyLocked),
};

// The torque-sensor row is converted to the user's unit and checked on its own.
const Block kTemperatures{
    ROW("MOTOR MCU: ", temperatureControlBoard),
    ROW("GEAR: ", temperatureGearbox),
    ROW("MOTOR BOARD: ", temperaturePowerBoard),
    ROW("BATTERY BMS BOARD: ", temperaturePowerBattery),
};

// The entries are read from left to right and then down, which is the order the rows must have.
const Block kUser{
    ROW("USER TORQUE: ", torqueUser),          ROW("USER CADENCE: ", candenceUser), ROW("TICKS: ", ticks),
    ROW("TICK LAST PERIOD: ", tickLastPeriod), ROW("BIKE SPEED: ", bikeSpeed),
};

const Block kDisplay{
    ROW("SYSTEM ACTIVE: ", systemActive),
    ROW("LIGHT BRIGHTNESS: ", lightBrightness),
    ROW("SENSOR SIGNAL LEVEL: ", ctrlVoltage),
};

#undef ROW

// A snapshot whose every field of the blocks holds "<field name> value".
QorLiveData distinctSnapshot()
{
    QorLiveData live;
    // The blocks are listed by pointer, which avoids copying them. A new block must be added here
    // as well, or its fields stay unset and its rows fail.
    for (const Block* block : {&kElectrical, &kMotor, &kTemperatures, &kUser, &kDisplay})
        for (const Expected& e : *block)
            live.set(e.field, QString::fromLatin1(e.fieldName) + QStringLiteral(" value"));
    return live;
}

// The size is given separately because a block may have more rows than its table: the temperatures
// have 5 rows but only 4 entries. It must not be smaller than the table, or the loop would read
// past the rows.
void expectBlock(const char* name, const Rows& rows, const Block& expected, std::size_t size)
{
    SCOPED_TRACE(name);
    // A wrong count ends only this helper, so the remaining blocks are still checked.
    ASSERT_EQ(rows.size(), size);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].label, QString::fromLatin1(expected[i].label)) << "row " << i;
        EXPECT_EQ(rows[i].value, QString::fromLatin1(expected[i].fieldName) + QStringLiteral(" value"))
            << expected[i].label;
    }
}

} // namespace

class QorSystemReportLiveRowsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::getCoreBundle();
    }
};

TEST_F(QorSystemReportLiveRowsTest, EachRowShowsTheFieldItsLabelNames)
{
    const QorLiveData live = distinctSnapshot();
    auto node = Preferences::userNode(Preferences::SERVICE_NODE);
    // The unit is stored before Settings is built on the next line, so the temperature rows cannot
    // start from a unit left by something else.
    node.putInt("TEMP_UNITS", 0);
    const Settings settings(QStringLiteral("x"));
    expectBlock("electrical", QorSystemReportRows::electricalValues(live), kElectrical, 11);
    expectBlock("motor", QorSystemReportRows::motorValues(live), kMotor, 8);
    const Rows temperatures = QorSystemReportRows::temperatures(live, settings);
    expectBlock("temperatures", temperatures, kTemperatures, 5);
    // The torque sensor's row comes last, after the four in the table, so back() reaches it.
    EXPECT_EQ(temperatures.back().label, QStringLiteral("TORQUE SENSOR BOARD: "));
    EXPECT_EQ(temperatures.back().value, "NA"); // its field is unset here
    expectBlock("user", QorSystemReportRows::userValues(live), kUser, 5);
    expectBlock("display", QorSystemReportRows::displayValues(live), kDisplay, 3);
}
