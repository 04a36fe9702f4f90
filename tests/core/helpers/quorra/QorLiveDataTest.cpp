#include "core/helpers/quorra/QorLiveData.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using gantrel::core::helpers::QorLiveData;

namespace {

// The labels of the text form in order, batterySOH left out.
const char *const kTextFormLabels[] = {"batteryDateTime",
                                       "motorStatus",
                                       "torqueSensorStatus",
                                       "batteryStatus",
                                       "displayStatus",
                                       "iotStatus",
                                       "gsStatus",
                                       "voltageLogic",
                                       "voltagePower",
                                       "batterySOC",
                                       "batteryRSOC",
                                       "batteryRemainingCapacity",
                                       "batterydischargeState",
                                       "batteryChargeState",
                                       "batterycurrentDevilery",
                                       "batteryDischargeSetState",
                                       "batteryHighestCellV",
                                       "powerFactorMotor",
                                       "supportLevelSet",
                                       "motorMachineState",
                                       "currentMotor",
                                       "torqueMotor",
                                       "rpmsMotor",
                                       "motorOutputPower",
                                       "bikeDigitallyLocked",
                                       "temperatureControlBoard",
                                       "temperatureGearbox",
                                       "temperaturePowerBoard",
                                       "temperaturePowerBattery",
                                       "temperatureTs",
                                       "systemActive",
                                       "lightBrightness",
                                       "ctrlVoltage",
                                       "torqueUser",
                                       "candenceUser",
                                       "ticks",
                                       "tickLastPeriod",
                                       "bikeSpeed"};

QString expectedText(const std::map<std::string, std::string> &values)
{
    QString out = QStringLiteral("QorLiveData{");
    bool first = true;
    for (const char *label : kTextFormLabels) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        const auto it = values.find(label);
        out += QString::fromUtf8(label) + QStringLiteral("='")
               + QString::fromStdString(it == values.end() ? "null" : it->second) + QLatin1Char('\'');
    }
    return out + QLatin1Char('}');
}

} // namespace

TEST(QorLiveDataTest, FreshRecordShowsNullForEachOfTheThirtyEightFields)
{
    static_assert(std::size(kTextFormLabels) == 38);
    const QorLiveData data;
    EXPECT_EQ(data.toString(), expectedText({}));
    EXPECT_FALSE(data.getBatteryDateTime().has_value());
    EXPECT_FALSE(data.getBikeSpeed().has_value());
}

TEST(QorLiveDataTest, StateOfHealthIsNeverInTheTextForm)
{
    QorLiveData data;
    data.setBatterySOH(QStringLiteral("97 %"));
    EXPECT_EQ(data.getBatterySOH(), QStringLiteral("97 %"));
    EXPECT_EQ(data.toString(), expectedText({}));
}

TEST(QorLiveDataTest, FieldsAreWrittenUnderTheirLabelsWithoutEscaping)
{
    QorLiveData data;
    data.setBatteryDateTime(QStringLiteral("01/02/2024 , 10:11:12"));
    data.setBatteryDischargeState(QStringLiteral("36.5 V"));
    data.setBatterycurrentDevilery(QStringLiteral("1.0 V"));
    data.setCandenceUser(QStringLiteral("it's 80"));
    data.setBikeSpeed(QStringLiteral("25.0 km/h"));
    data.setTicks(QStringLiteral("123456789012"));

    EXPECT_EQ(data.getBatteryDischargeState(), QStringLiteral("36.5 V"));
    EXPECT_EQ(data.getBatteryCurrentDelivery(), QStringLiteral("1.0 V"));
    EXPECT_EQ(data.getCadenceUser(), QStringLiteral("it's 80"));
    EXPECT_EQ(data.toString(), expectedText({{"batteryDateTime", "01/02/2024 , 10:11:12"},
                                             {"batterydischargeState", "36.5 V"},
                                             {"batterycurrentDevilery", "1.0 V"},
                                             {"candenceUser", "it's 80"},
                                             {"ticks", "123456789012"},
                                             {"bikeSpeed", "25.0 km/h"}}));

    // A field can be made absent again and keeps the text stored last.
    data.setBikeSpeed(std::nullopt);
    data.setTicks(QStringLiteral("1"));
    EXPECT_FALSE(data.getBikeSpeed().has_value());
    EXPECT_EQ(data.getTicks(), QStringLiteral("1"));
}
