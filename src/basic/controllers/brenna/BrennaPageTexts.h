#pragma once
// The value texts of the Brenna pages (product information, bike usage, configuration, live
// data): pure functions of a record's values, over core::helpers::ValueFormatter. An absent
// value gives the empty text unless a function says otherwise. Any thread.
#include "arvion/ArvionModule.h"
#include "core/helpers/MessageBundle.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::basic::controllers {

class BrennaPageTexts
{
public:
    using OptInt = std::optional<std::int32_t>;
    using OptLong = std::optional<std::int64_t>;
    using OptBool = std::optional<bool>;
    // Unit systems as ValueFormatter takes them: 0 metric, anything else imperial.
    using UnitSystem = std::int32_t;

    // The byte value the unit sends for "set" in its flag bytes, and for an unknown charge.
    static constexpr std::int32_t kSet = 0x5A;
    static constexpr std::int32_t kUnknownSoc = 0xA5;

    // ---- plain forms ---------------------------------------------------------------------
    // Decimal, padded with zeros to ten characters ("%010d"); longer numbers in full.
    static QString serial(OptLong value);
    // Exactly two decimals ("%.2f").
    static QString version(std::optional<double> value);
    static QString integer(OptLong value);
    static QString text(const std::optional<QString>& value);
    // day/month/year with the year as the record holds it (21 shows 0021).
    static QString date(OptInt day, OptInt month, OptInt year);
    // hh:mm.
    static QString time(OptInt hour, OptInt minute);

    // ---- live data -------------------------------------------------------------------------
    // `set` when the byte is 0x5A, else `unset`.
    static QString byteFlag(OptInt value, const QString& set, const QString& unset);
    // "YES" or "NO" in the language in force (the bundle's yes and no).
    static QString yesNo(OptInt value);
    static QString onOff(OptInt value) { return byteFlag(value, QStringLiteral("ON"), QStringLiteral("OFF")); }
    // "ON" when true, else "OFF" (absent included).
    static QString onOff(OptBool value);
    // "YES", "NO" (in the language in force), or "NA" when absent (software below 2.02).
    static QString detected(OptBool value);
    // The value and its unit after one blank ("5000 mV").
    static QString withUnit(OptInt value, const QString& unit);
    // "-" for 0xA5, else the value and " %".
    static QString stateOfCharge(OptInt value);
    // Ten times the value and " mA"; "FNC" when absent.
    static QString lampCurrent(OptInt value);
    static QString temperature(OptInt celsius, UnitSystem system, const QString& unit);
    static QString speed(OptInt raw, UnitSystem system, const QString& unit);
    static QString torque(OptInt raw);
    static QString cadence(OptInt raw);
    static QString brightness(OptInt raw);
    // The state's name looked up as a key in the bundle, the name itself when it has none.
    static QString state(std::optional<arvion::ArvionModule::InternalState> state,
                         const core::helpers::BundlePtr& bundle);
    // date, a tab, hh:mm:ss.
    static QString systemTime(OptInt day, OptInt month, OptInt year, OptInt hour, OptInt minute, OptInt second);

    // ---- usage and configuration ---------------------------------------------------------
    // The whole number of km/h or mph.
    static QString maxSpeed(OptInt raw, UnitSystem system);
    static QString distance(OptInt km, UnitSystem system);
    static QString plainTemperature(OptInt celsius, UnitSystem system);
    static QString deltaTemperature(OptInt celsius, UnitSystem system);
    static QString averagePower(OptInt raw);
    // Whole hours of the usage record's seconds (7199 s gives 1).
    static QString motorOnTimeHours(OptInt seconds);
    // 2 "Merren", 3 "Braxo", any other "Auvel".
    static QString supportLevelName(OptInt level);

    // ---- the touch slider ------------------------------------------------------------------
    static constexpr double kTouchPercentageVersion = 2.11;
    static constexpr int kSliderMinimum = 1;
    static constexpr int kSliderMaximum = 1000;
    // The slider position of the record's touch setting for the unit's software (the slider
    // itself holds values below its minimum at the minimum).
    static int touchSliderValue(OptInt percentage, OptInt raw, double softwareVersion);
    // The value indicator: max(1, round(value / 10)).
    static int touchIndicator(int sliderValue);
};

} // namespace gantrel::basic::controllers
