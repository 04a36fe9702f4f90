#pragma once
// Text forms of the live-data page's values: integers in plain digits, reals in the shortest
// round-trip form, yes/no, and numbers in the user's units.
#include "core/settings/Settings.h"

#include <QString>

#include <cstdint>

namespace gantrel::basic::controllers {

class QorLiveValueTexts
{
public:
    QorLiveValueTexts() = delete;

    static QString integer(std::int64_t value) { return QString::number(value); }
    static QString real(double value);
    static QString real(float value);
    // A real rounded to `places` decimals (halves away from zero), without trailing zeros but
    // with at least one decimal: a wheel tick period of 1/2048 s reads "0.0005", not "4.8828125E-4".
    static QString rounded(double value, int places);
    static constexpr int TICK_PERIOD_PLACES = 4;
    // "YES" or "NO" in the language in force (the bundle's yes and no).
    static QString yesNo(bool value);
    // The number in the user's unit system with its unit label; without settings, the metric
    // number text and the metric label.
    static QString unit(const core::settings::Settings* settings, int value, core::settings::Settings::UNIT unit);
    static QString unit(const core::settings::Settings* settings, double value, core::settings::Settings::UNIT unit);
    // The battery's clock (ms since the epoch) as local "dd/MM/yyyy<tab>HH:mm:ss".
    static QString dateTime(std::int64_t epochMs);
};

} // namespace gantrel::basic::controllers
