// Every signed field of the unit's answers comes back as the negative number the unit sent: one
// answer per record with each signed field at a value no other field has (bytes fields beyond
// -128..127 where 16 bits wide), so a field read unsigned, too narrow or at a neighbour's offset
// shows as a wrong value.
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/CommandData.h"
#include "arvion/torvel/properties/ConfigurationData.h"
#include "arvion/torvel/properties/ExtraConfigurationData.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "arvion/torvel/properties/LiveData.h"
#include "arvion/torvel/properties/TorvelUsageData.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace props = gantrel::arvion::torvel::properties;

namespace {

// One row of a test's table, used twice: commandOf turns the name and value into the frame, and
// expectEvery runs the reader on the decoded record and expects the same value back.
template <typename Values>
struct SignedField
{
    QString field; // the builder's name of the field
    std::int64_t value;
    // The optional keeps a field that was not filled apart from one that holds a number: an empty
    // result never equals the row's value.
    std::function<std::optional<std::int64_t>(const Values &)> read;
};

// The builder command of a layout with every field of the table set.
template <typename Values>
QString commandOf(const QString &layout, const std::vector<SignedField<Values>> &fields)
{
    // The layout leads and the fields follow as words, for example "config cb_offset=-7
    // gear_offset=-128". A layout with an argument of its own, such as "fault 2.21", passes
    // through unchanged.
    QStringList words{layout};
    for (const auto &f : fields)
        words << QStringLiteral("%1=%2").arg(f.field).arg(f.value);
    return words.join(QLatin1Char(' '));
}

template <typename Values>
void expectEvery(const std::vector<SignedField<Values>> &fields, const Values &values, const char *where)
{
    // A mismatch does not stop the loop, so one run names every wrong field together with the
    // table it belongs to.
    for (const auto &f : fields)
        EXPECT_EQ(f.read(values), std::optional<std::int64_t>(f.value)) << where << ": " << f.field.toStdString();
}

// Widening keeps the number the record's type gave the bits: 0xFF held as a signed byte stays -1,
// held as an unsigned one it becomes 255 and fails against a row of -1. An empty optional stays
// empty.
template <typename T>
std::optional<std::int64_t> widened(const std::optional<T> &v)
{
    // One branch spells out the optional type because a plain number and std::nullopt have no
    // common type for the conditional.
    return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

} // namespace

TEST(SignedFields, LiveData)
{
    using V = props::LiveDataValues;
    // The torque of -300 is 0xFED4: read unsigned it gives 65236, and its low byte alone gives
    // -44. The rpm of -129 is the first value below a signed byte; its low byte alone reads as
    // 127.
    const std::vector<SignedField<V>> fields{
        {"temp_control", -1, [](const V &v) { return widened(v.temperatureControlBoard); }},
        {"temp_gearbox", -40, [](const V &v) { return widened(v.temperatureGearbox); }},
        {"temp_power", -99, [](const V &v) { return widened(v.temperaturePowerBoard); }},
        {"temp_battery", -128, [](const V &v) { return widened(v.temperatureBattery); }},
        {"torque", -300, [](const V &v) { return widened(v.torqueUser); }},
        {"max_rpm", -1234, [](const V &v) { return widened(v.maxRpmMotorSet); }},
        {"torque_set", -20000, [](const V &v) { return widened(v.torqueMotorSet); }},
        {"motor_torque", -32768, [](const V &v) { return widened(v.torqueMotor); }},
        {"rpm", -129, [](const V &v) { return widened(v.rpmsMotor); }},
    };
    const auto payload = torveltest::buildFrame(commandOf(QStringLiteral("live"), fields));
    // Both versions decode the same payload and must give the same values. The record is new in
    // each round, so the second cannot pass on values left by the first.
    for (const double version : {2.01, 2.11}) {
        props::LiveData data;
        ASSERT_TRUE(data.decode(payload, version));
        expectEvery(fields, data.snapshot(), version < 2.02 ? "2.01" : "2.11");
    }
}

TEST(SignedFields, Configuration)
{
    using V = props::ConfigurationValues;
    // The torque offset of -1000 is 0xFC18, whose low byte alone reads as 24; the one-byte limit
    // -128 would read as 128 if taken unsigned.
    const std::vector<SignedField<V>> fields{
        {"cb_offset", -7, [](const V &v) { return widened(v.controlBoardTempSensorOffset); }},
        {"gear_offset", -128, [](const V &v) { return widened(v.gearTempSensorOffset); }},
        {"pb_offset", -60, [](const V &v) { return widened(v.powerBoardTempSensorOffset); }},
        {"direction", -1, [](const V &v) { return widened(v.remoteDirection); }},
        {"torque_offset", -1000, [](const V &v) { return widened(v.torqueOffset); }},
        {"wheel_adjust", -33, [](const V &v) { return widened(v.wheelLengthAdjustment); }},
    };
    props::ConfigurationData data;
    ASSERT_TRUE(data.decode(torveltest::buildFrame(commandOf(QStringLiteral("config"), fields)), 2.11));
    expectEvery(fields, data.snapshot(), "configuration");
}

TEST(SignedFields, ExtraConfiguration)
{
    using V = props::ExtraConfigurationValues;
    std::vector<SignedField<V>> fields;
    // The first value is the 16-bit minimum, and the others step down by 97 from -226 for v1 to
    // -3912 for v39. No two are equal and none fits a signed byte, so a shifted index or a
    // one-byte read shows. The reader captures k by value because it runs after the loop has
    // ended.
    for (std::size_t k = 0; k < 40; ++k)
        fields.push_back({QStringLiteral("v%1").arg(k), k == 0 ? -32768 : -129 - 97 * static_cast<std::int64_t>(k),
                          [k](const V &v) { return widened(v.values[k]); }});
    props::ExtraConfigurationData data;
    ASSERT_TRUE(data.decode(torveltest::buildFrame(commandOf(QStringLiteral("extra"), fields))));
    expectEvery(fields, data.snapshot(), "extra configuration");
}

TEST(SignedFields, Usage)
{
    using V = props::TorvelUsageValues;
    // The on-time of -100000 does not fit 16 bits; its low half alone reads as 31072.
    const std::vector<SignedField<V>> fields{
        {"max_cb", -2, [](const V &v) { return widened(v.maxTempControlBoard); }},
        {"max_pb", -128, [](const V &v) { return widened(v.maxTempPowerBoard); }},
        {"max_gear", -77, [](const V &v) { return widened(v.maxTempGearbox); }},
        {"min_cb", -45, [](const V &v) { return widened(v.minTempControlBoard); }},
        {"on_time", -100000, [](const V &v) { return widened(v.totalMotorOnTime); }},
    };
    props::TorvelUsageData data;
    ASSERT_TRUE(data.decode(torveltest::buildFrame(commandOf(QStringLiteral("usage"), fields))));
    expectEvery(fields, data.snapshot(), "usage");
}

TEST(SignedFields, Command)
{
    using V = props::CommandValues;
    const std::vector<SignedField<V>> fields{
        {"testing", -128, [](const V &v) { return widened(v.testingActive); }},
        {"power", -3, [](const V &v) { return widened(v.powerMotorActive); }},
        {"max_speed", -500, [](const V &v) { return widened(v.maxSpeedMotor); }},
    };
    props::CommandData data;
    ASSERT_TRUE(data.decode(torveltest::buildFrame(commandOf(QStringLiteral("command"), fields))));
    expectEvery(fields, data.snapshot(), "command");
}

TEST(SignedFields, FaultOfBothLayouts)
{
    using V = props::Fault;
    // These readers return the members as they are; std::function converts the result to the wide
    // optional, so widened is not needed.
    const std::vector<SignedField<V>> fields{
        {"temp_power", -5, [](const V &v) { return v.temperaturePowerBoard; }},
        {"temp_chip", -128, [](const V &v) { return v.temperatureChip; }},
        {"temp_gearbox", -66, [](const V &v) { return v.temperatureGearbox; }},
        {"torque", -200, [](const V &v) { return v.torquePedals; }},
        {"real_torque", -32768, [](const V &v) { return v.motorRealTorque; }},
        {"rpm", -4321, [](const V &v) { return v.motorRpm; }},
    };
    for (const double version : {2.20, 2.21}) {
        // The layout word and the version given to decodeFault must name the same layout, since
        // the builder sees only the text and the decoder only the number.
        const QString layout = version < 2.21 ? QStringLiteral("fault 2.20") : QStringLiteral("fault 2.21");
        const auto fault = props::FaultMemory::decodeFault(torveltest::buildFrame(commandOf(layout, fields)), version);
        ASSERT_TRUE(fault.has_value()) << layout.toStdString();
        // The temporary string lives until the call returns, which is as long as expectEvery uses
        // the pointer.
        expectEvery(fields, *fault, layout.toStdString().c_str());
    }
}

TEST(SignedFields, BatteryErrorMemory)
{
    // A negative count holds no entries: the chunk is read whole and, being the last, completes
    // the memory (a count read unsigned asks for 255 entries the chunk does not hold).
    {
        // The first byte is the count, 0xFF on the wire, and the second marks the last chunk. This
        // memory has its own scope so that its completed state does not reach the check below.
        props::BMSErrorMemory memory;
        EXPECT_TRUE(memory.decode(torveltest::buildFrame(QStringLiteral("pack <bB -1 1"))));
        EXPECT_TRUE(memory.getErrors().isEmpty());
        EXPECT_TRUE(memory.isComplete());
    }
    // The date's fields are signed bytes too.
    props::BMSErrorMemory memory;
    // The leading 1 marks the last part. In the entry, the year to the second follow its first
    // number, and the error number 7 closes it; the year is the one date value here too large for
    // a byte.
    ASSERT_TRUE(memory.decode(torveltest::buildFrame(QStringLiteral("bms 1 1:2021:-2:-3:-4:-5:-6:7"))));
    const auto errors = memory.getErrors();
    ASSERT_EQ(errors.size(), 1);
    const auto &date = errors[0].date;
    EXPECT_EQ(date.year, 2021);
    EXPECT_EQ(date.month, -2);
    EXPECT_EQ(date.day, -3);
    EXPECT_EQ(date.hour, -4);
    EXPECT_EQ(date.minute, -5);
    EXPECT_EQ(date.second, -6);
    EXPECT_EQ(errors[0].number, 7);
}
