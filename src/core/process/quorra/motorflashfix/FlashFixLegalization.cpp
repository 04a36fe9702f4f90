#include "core/process/quorra/motorflashfix/FlashFixLegalization.h"

#include <algorithm>

namespace gantrel::core::process::motorflashfix {

FlashFixLegalization::Speeds FlashFixLegalization::speeds(bool firmwareInsideWindow,
                                                          std::optional<std::pair<double, double>> savedPair,
                                                          std::optional<double> initialOemMaxSpeed,
                                                          std::optional<double> initialMaxSpeed)
{
    if (firmwareInsideWindow)
        return {0.0, 0.0};
    const auto [savedOem, savedUser] = savedPair.value_or(std::pair{0.0, 0.0});
    const double initialOem = initialOemMaxSpeed.value_or(0.0);
    const double initial = initialMaxSpeed.value_or(0.0);

    const double oem = savedOem > 0 ? savedOem : initialOem > 0 ? initialOem : DefaultOemMaxSpeed;
    double user;
    if (savedUser > 0 && savedUser <= oem)
        user = savedUser;
    else if (initial > 0)
        user = std::min(initial, oem);
    else
        user = oem;
    return {oem, user};
}

FlashFixLegalization::Wheels FlashFixLegalization::wheels(std::optional<std::int32_t> initialWheel,
                                                          std::optional<std::int32_t> initialOemWheel, bool flashErased)
{
    const bool oemIllegal = initialOemWheel && (*initialOemWheel == 2000 || *initialOemWheel == 2338);
    Wheels w;
    w.oem = (oemIllegal || flashErased) ? std::optional<std::int32_t>(LegalWheelCircumference) : initialOemWheel;
    const bool userIllegal = (initialWheel && *initialWheel == 2000) || oemIllegal || flashErased;
    w.user = userIllegal ? w.oem : initialWheel;
    return w;
}

} // namespace gantrel::core::process::motorflashfix
