#pragma once
// The input rules of the Quorra configuration page as plain functions over field texts, so the
// page's validators, its form check and the import share one definition of each rule.
#include "core/helpers/quorra/QorGearRatio.h"
#include "quorra/motor/GearHubType.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::basic::controllers {

class QorConfigurationRules
{
public:
    QorConfigurationRules() = delete;

    // Decimal parsing of the whole text (surrounding white space allowed); none for anything
    // else, infinities and NaN included.
    static std::optional<double> parseDouble(const QString& text);
    // A whole number of the signed 32-bit range, else -1 (the pair rules' "absent").
    static std::int32_t teethOrAbsent(const QString& text);
    // Whole number halves go up (110.5 -> 111, -2.5 -> -2).
    static std::int64_t roundHalfUp(double value);

    // One chainring with 30..55 teeth, or two different ones with 26..55 each.
    static bool chainrings(const QString& first, const QString& second);
    // One rear cog with 9..53 teeth, or two different ones with 9..53 each.
    static bool cassette(const QString& first, const QString& second);
    // Only a hub of type OTHER is checked: two different ratios within 0.27..2.9.
    static bool hubGearRatios(quorra::motor::GearHubType hub, const QString& first, const QString& second);
    // |user - oem| within oem x adjustment / 100 (rounded half up); both other fields valid.
    static bool wheelCircumference(const QString& user, const QString& oem, const QString& adjustment, bool oemValid,
                                   bool adjustmentValid);
    // The OEM limit in the user's unit: 0..45, or 0..28 for imperial users (no conversion).
    static bool oemMaxSpeed(const QString& text, bool imperial);
    // The OEM limit converted to km/h: 0..655 (the widest range, for the superuser).
    static bool oemMaxSpeedWide(double kmh);
    // The user's limit: 0 up to the OEM limit, as typed, with a valid OEM field.
    static bool bikeMaxSpeed(const QString& text, const QString& oemText, bool oemValid);

    // The gear-ratio set of the gearing texts: a blank or unparsable text counts as 0. None
    // when the set is unusable (no chainring or no rear cog).
    static std::optional<core::helpers::QorGearRatio> gearRatios(const QString& chainring1, const QString& chainring2,
                                                                 const QString& cassette1, const QString& cassette2,
                                                                 const QString& hubRatio1, const QString& hubRatio2,
                                                                 quorra::motor::GearHubType hub);

    static constexpr double OEM_MAX_SPEED_METRIC = 45.0;
    static constexpr double OEM_MAX_SPEED_IMPERIAL = 28.0;
    static constexpr double OEM_MAX_SPEED_WIDE_KMH = 655.0;
};

} // namespace gantrel::basic::controllers
