// Every scaled motor value against the published scale table: the value read is the raw number
// divided by the row's factor, and writing that value gives the raw number back.
#include "../../parameters/impl/KindFixtures.h"

#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"

using namespace kindtest;
using gantrel::quorra::motor::parameters::MotorParam;
using gantrel::quorra::motor::parameters::MotorParameter;

namespace {

using P = MotorParameter;
using M = MotorParam;

struct ScaledRow
{
    const char *name;
    const ReadableParameter *read;
    const WritableParameter *write; // nullptr: read only
    const Param *low;
    const Param *high; // nullptr: one word
    double factor;
    bool isSigned;
};

// The rows as the motor's parameter documentation lists them (factor: value = raw / factor).
const ScaledRow kRows[] = {
    {"MOTOR_TORQUE_CONSTANT", &P::MOTOR_TORQUE_CONSTANT, &P::MOTOR_TORQUE_CONSTANT, &M::MotorTorqueConstant, nullptr,
     1000, false},
    {"BIKE_MAX_SPEED", &P::BIKE_MAX_SPEED, &P::BIKE_MAX_SPEED, &M::BikeMaxSpeed, nullptr, 100, false},
    {"BIKE_MAX_SPEED_OEM", &P::BIKE_MAX_SPEED_OEM, &P::BIKE_MAX_SPEED_OEM, &M::BikeMaxSpeedOEM, nullptr, 100, false},
    {"GEAR_PLAY_DEGREE", &P::GEAR_PLAY_DEGREE, nullptr, &M::GearPlayMilDegree, nullptr, 1000, false},
    {"GEAR_PLAY_DEGREE_LOAD", &P::GEAR_PLAY_DEGREE_LOAD, nullptr, &M::GearPlayMilDegLoad, nullptr, 1000, false},
    {"ODOMETER", &P::ODOMETER, &P::ODOMETER, &M::OdometerLSB, &M::OdometerMSB, 10, false},
    {"BIKE_MAX_GEAR_RATIO", &P::BIKE_MAX_GEAR_RATIO, &P::BIKE_MAX_GEAR_RATIO, &M::BikeMaxGearRatio, nullptr, 1000, false},
    {"BIKE_MIN_GEAR_RATIO", &P::BIKE_MIN_GEAR_RATIO, &P::BIKE_MIN_GEAR_RATIO, &M::BikeMinGearRatio, nullptr, 1000, false},
    {"HUB_MIN_GEAR_RATIO", &P::HUB_MIN_GEAR_RATIO, &P::HUB_MIN_GEAR_RATIO, &M::HubMinGearRatio, nullptr, 1000, false},
    {"HUB_MAX_GEAR_RATIO", &P::HUB_MAX_GEAR_RATIO, &P::HUB_MAX_GEAR_RATIO, &M::HubMaxGearRatio, nullptr, 1000, false},
    {"AVERAGE_LIGHT_POWER", &P::AVERAGE_LIGHT_POWER, &P::AVERAGE_LIGHT_POWER, &M::AverageLightPower, nullptr, 10, false},
    {"EOL_AVG_TORQUE", &P::EOL_AVG_TORQUE, &P::EOL_AVG_TORQUE, &M::EOLAvgTorque, nullptr, 10, true},
    {"EOL_MIN_TORQUE", &P::EOL_MIN_TORQUE, &P::EOL_MIN_TORQUE, &M::EOLLowestTorque, nullptr, 10, true},
    {"EOL_MAX_TORQUE", &P::EOL_MAX_TORQUE, &P::EOL_MAX_TORQUE, &M::EOLPeakTorque, nullptr, 10, true},
    {"OEM_EOL_AVG_TORQUE", &P::OEM_EOL_AVG_TORQUE, &P::OEM_EOL_AVG_TORQUE, &M::OEM_EOLAvgTorque, nullptr, 10, true},
    {"OEM_EOL_MIN_TORQUE", &P::OEM_EOL_MIN_TORQUE, &P::OEM_EOL_MIN_TORQUE, &M::OEM_EOLLowestTorque, nullptr, 10, true},
    {"OEM_EOL_MAX_TORQUE", &P::OEM_EOL_MAX_TORQUE, &P::OEM_EOL_MAX_TORQUE, &M::OEM_EOLPeakTorque, nullptr, 10, true},
};

} // namespace

TEST(MotorScaledParametersTest, EachRowReadsAndWritesWithItsFactorOverItsWords)
{
    for (const ScaledRow &r : kRows) {
        SCOPED_TRACE(r.name);
        // 1250 divides into a value exact in binary for every factor; a signed row reads it negative.
        const int raw = r.isSigned ? -1250 : 1250;
        Answers answers{{r.low, {raw}}};
        double wordsValue = raw;
        if (r.high) {
            answers.push_back({r.high, {5}}); // 5 * 65536 + 1250 is a multiple of ten
            wordsValue += 5.0 * 65536;
        }
        checkRead({r.name, r.read, answers, Value{wordsValue / r.factor}});
        if (r.write)
            checkWrite({r.name, r.write, Value{wordsValue / r.factor}, answers});
    }
}
