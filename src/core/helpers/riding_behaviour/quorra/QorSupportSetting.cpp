#include "core/helpers/riding_behaviour/quorra/QorSupportSetting.h"

#include "core/helpers/riding_behaviour/SettingHash.h"

#include <algorithm>

namespace gantrel::core::helpers::riding_behaviour {

std::optional<QorSupportSetting::MODE> QorSupportSetting::modeOfLevel(std::int64_t level)
{
    if (level < 1 || level > 3)
        return std::nullopt;
    return static_cast<MODE>(level - 1);
}

QorSupportSetting::QorSupportSetting(std::int32_t maxPower, std::int32_t supportFactor, std::int32_t rampUp)
    : m_maxPower(std::clamp(maxPower, 60, 350))
    , m_supportFactor(std::clamp(supportFactor, 90, 420))
    , m_rampUp(std::clamp(rampUp, 0, 100))
{
}

bool QorSupportSetting::equals(const QorSupportSetting& other) const
{
    return m_maxPower == other.m_maxPower && m_rampUp == other.m_rampUp && m_supportFactor == other.m_supportFactor;
}

std::int32_t QorSupportSetting::hashCode() const
{
    return settingHash(m_maxPower, m_rampUp, m_supportFactor);
}

} // namespace gantrel::core::helpers::riding_behaviour
