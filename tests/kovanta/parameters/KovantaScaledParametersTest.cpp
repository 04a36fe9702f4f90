// Every scaled Kovanta parameter against the published definition tables: the answer's raw number
// (signed where the row's format is) divided by the row's factor.
#include "kovanta/BatteryParameter.h"
#include "kovanta/DriveUnitParameter.h"
#include "kovanta/RangeExtenderParameter.h"
#include "kovanta/TSParameter.h"

#include <gtest/gtest.h>

#include <QByteArray>

using gantrel::kovanta::BatteryParameter;
using gantrel::kovanta::DriveUnitParameter;
using gantrel::kovanta::RangeExtenderParameter;
using gantrel::kovanta::TSParameter;
using gantrel::kovanta::parameters::Parameter;
using gantrel::kovanta::parameters::Value;

namespace {

template <auto Constant>
const Parameter &P()
{
    return Constant();
}

struct ScaledRow
{
    const char *name;
    const Parameter &(*parameter)();
    double factor;
    bool isSigned; // format "h"
};

#define PACK_ROWS(Pack) \
    {#Pack " CHG_LIMIT1_TEMP_MAX", &P<&Pack::CHG_LIMIT1_TEMP_MAX>, 10.0, false}, \
        {#Pack " CHG_LIMIT1_CURRENT", &P<&Pack::CHG_LIMIT1_CURRENT>, 1000.0, false}, \
        {#Pack " CHG_LIMIT2_TEMP_MAX", &P<&Pack::CHG_LIMIT2_TEMP_MAX>, 10.0, false}, \
        {#Pack " CHG_LIMIT2_CURRENT", &P<&Pack::CHG_LIMIT2_CURRENT>, 1000.0, false}, \
        {#Pack " CHG_LIMIT3_TEMP_MAX", &P<&Pack::CHG_LIMIT3_TEMP_MAX>, 10.0, false}, \
        {#Pack " CHG_LIMIT3_CURRENT", &P<&Pack::CHG_LIMIT3_CURRENT>, 1000.0, false}, \
        {#Pack " CHG_LIMIT4_TEMP_MAX", &P<&Pack::CHG_LIMIT4_TEMP_MAX>, 10.0, false}, \
        {#Pack " CHG_LIMIT4_CURRENT", &P<&Pack::CHG_LIMIT4_CURRENT>, 1000.0, false}, \
        {#Pack " CHG_LIMIT5_TEMP_MAX", &P<&Pack::CHG_LIMIT5_TEMP_MAX>, 10.0, false}, \
        {#Pack " CHG_LIMIT5_CURRENT", &P<&Pack::CHG_LIMIT5_CURRENT>, 1000.0, false}, \
        {#Pack " DISCHARGE_RATE_EVOLUTION", &P<&Pack::DISCHARGE_RATE_EVOLUTION>, 10.0, false}, \
    { \
#Pack " TOTAL_ENERGY_THROUGHPUT", &P < &Pack::TOTAL_ENERGY_THROUGHPUT>, 0.01, false \
    }

// The rows with a factor, as the definition tables give them.
const ScaledRow kRows[] = {
    {"MAX_SPEED", &P<&DriveUnitParameter::MAX_SPEED>, 10.0, false},
    {"TEMPERATURE_LIMIT_DS", &P<&DriveUnitParameter::TEMPERATURE_LIMIT_DS>, 10.0, true},
    {"GEARBOX_EFFICIENCY", &P<&DriveUnitParameter::GEARBOX_EFFICIENCY>, 10.0, false},
    {"MAX_SPEED_OEM", &P<&DriveUnitParameter::MAX_SPEED_OEM>, 10.0, false},
    {"LOAD_CAL", &P<&TSParameter::LOAD_CAL>, 10.0, false},
    PACK_ROWS(BatteryParameter),
    PACK_ROWS(RangeExtenderParameter),
};

#undef PACK_ROWS

} // namespace

TEST(KovantaScaledParametersTest, EachScaledRowDividesItsRawNumberByItsFactor)
{
    // 0xFB2E: 64302 unsigned, -1234 signed.
    const QByteArray answer = QByteArray::fromHex("2EFB");
    for (const ScaledRow &r : kRows) {
        SCOPED_TRACE(r.name);
        const double raw = r.isSigned ? -1234.0 : 64302.0;
        const Value got = r.parameter().decode(answer);
        EXPECT_TRUE(got == Value{raw / r.factor});
    }
}
