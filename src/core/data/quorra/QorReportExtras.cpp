/*
 * Converts the page's loosely typed map into the typed optional fields of QorReportExtras. fromMap
 * looks up each key through a helper for its type; the helpers share present() to decide whether a
 * value is there and wrongType() to reject one that does not fit. The first misfit throws, so a
 * caller gets a complete result or none. Keys that are not looked up are ignored.
 */
#include "core/data/quorra/QorReportExtras.h"

#include "core/data/quorra/ExtraValueTypeError.h"

#include <QMetaType>

namespace gantrel::core::data {

namespace {

// A missing key, an invalid variant and a null variant all count as absent. An empty string is a
// value, so a text key then yields an empty text, not an absent field.
bool present(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && it->isValid() && !it->isNull();
}

// Never returns, which lets the default branches of the switches end without a value. The fallback
// text matters because typeName() can be null, and appending a null pointer to a std::string is
// undefined.
[[noreturn]] void wrongType(const QString& key, const QVariant& value, const char* wanted)
{
    throw ExtraValueTypeError("Extra value " + key.toStdString() + " must be " + wanted + ", not "
                              + (value.typeName() ? value.typeName() : "unknown"));
}

std::optional<qint64> int64Value(const QVariantMap& map, const QString& key)
{
    if (!present(map, key))
        return std::nullopt;
    const QVariant v = map.value(key);
    // Only types whose whole range fits into qint64 pass, so nothing is cut off: a UInt of
    // 4294967295 keeps its value. ULongLong, floating-point values and numeric strings are
    // rejected.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return v.toLongLong();
    default:
        wrongType(key, v, "a 64-bit integer");
    }
}

std::optional<qint32> int32Value(const QVariantMap& map, const QString& key)
{
    if (!present(map, key))
        return std::nullopt;
    const QVariant v = map.value(key);
    // The declared type decides, not the value: a LongLong holding 5 is rejected, and so is UInt,
    // whose upper half does not fit. UShort passes, as 65535 does.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toInt();
    default:
        wrongType(key, v, "a 32-bit integer");
    }
}

std::optional<double> doubleValue(const QVariantMap& map, const QString& key)
{
    if (!present(map, key))
        return std::nullopt;
    const QVariant v = map.value(key);
    // Integers are not widened: an odometer given as the int 1200 throws, while 1200.0 is taken.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        wrongType(key, v, "a double");
    return v.toDouble();
}

std::optional<QString> textValue(const QVariantMap& map, const QString& key)
{
    if (!present(map, key))
        return std::nullopt;
    return map.value(key).toString();
}

} // namespace

QorReportExtras QorReportExtras::fromMap(const QVariantMap& m)
{
    QorReportExtras x;
    x.motorBlFwVersion = int64Value(m, QStringLiteral("MotorBlFwVersion"));
    x.motorOdometer = doubleValue(m, QStringLiteral("MotorOdometer"));
    x.displayBlFwVersion = int64Value(m, QStringLiteral("DisplayBlFwVersion"));
    x.batteryFwVersion = int64Value(m, QStringLiteral("BatteryFwVersion"));
    x.batteryHwVersion = int32Value(m, QStringLiteral("BatteryHwVersion"));
    x.batteryBlFwVersion = int64Value(m, QStringLiteral("BatteryBlFwVersion"));
    x.batteryType = textValue(m, QStringLiteral("BatteryType"));
    x.torqueSensorBlFwVersion = int64Value(m, QStringLiteral("TorqueSensorBlFwVersion"));
    x.torqueSensorDtcCounter = int64Value(m, QStringLiteral("TorqueSensorDtcCounter"));
    const QString btcKey = QStringLiteral("TorqueSensorBtcStatus");
    if (present(m, btcKey)) {
        const QVariant v = m.value(btcKey);
        const QString name = v.toString();
        // The names are compared exactly, so "on" throws. The type test also rejects other types
        // whose text form happens to match.
        if (v.typeId() != QMetaType::QString
            || (name != QLatin1String("NA") && name != QLatin1String("ON") && name != QLatin1String("OFF")))
            wrongType(btcKey, v, "a BTC status (NA, ON, OFF)");
        x.torqueSensorBtcStatus = name;
    }
    x.iotFwVersion = int64Value(m, QStringLiteral("IOTFWVersion"));
    x.gsFwVersion = int64Value(m, QStringLiteral("GSFWVersion"));
    x.batteryProductionDate = textValue(m, QStringLiteral("BatteryProductionDate"));
    x.batteryCellType = textValue(m, QStringLiteral("BatteryCellType"));
    x.flashState = int32Value(m, QStringLiteral("FlashState"));
    return x;
}

} // namespace gantrel::core::data
