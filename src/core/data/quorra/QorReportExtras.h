#pragma once
// The 15 extra values of the Quorra system report, copied from the page's map: a missing key or
// a null value gives an absent field; a present value of a number key must have the key's type.
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace gantrel::core::data {

struct QorReportExtras
{
    std::optional<qint64> motorBlFwVersion;
    std::optional<double> motorOdometer; // km
    std::optional<qint64> displayBlFwVersion;
    std::optional<qint64> batteryFwVersion;
    std::optional<qint32> batteryHwVersion;
    std::optional<qint64> batteryBlFwVersion;
    std::optional<QString> batteryType;
    std::optional<qint64> torqueSensorBlFwVersion;
    std::optional<qint64> torqueSensorDtcCounter;
    // The BTC status by its name: "NA", "ON" or "OFF".
    std::optional<QString> torqueSensorBtcStatus;
    std::optional<qint64> iotFwVersion;
    std::optional<qint64> gsFwVersion;
    std::optional<QString> batteryProductionDate;
    std::optional<QString> batteryCellType;
    std::optional<qint32> flashState;

    // Throws ExtraValueTypeError naming the key for a value of the wrong type. 64-bit keys take
    // qint64 (or a smaller integer), 32-bit keys qint32, the odometer a double, the BTC status one of
    // its names; text keys take any value's text form.
    static QorReportExtras fromMap(const QVariantMap& extraValues);
};

} // namespace gantrel::core::data
