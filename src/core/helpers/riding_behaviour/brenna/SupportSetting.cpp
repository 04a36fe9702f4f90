#include "core/helpers/riding_behaviour/brenna/SupportSetting.h"

#include "core/helpers/riding_behaviour/SettingHash.h"

#include <algorithm>
#include <cmath>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

// Nearest integer, halves toward positive infinity; a float widened to double stays exact.
std::int32_t roundHalfUp(float value)
{
    return static_cast<std::int32_t>(std::floor(static_cast<double>(value) + 0.5));
}

} // namespace

std::optional<SupportSetting::MODE> SupportSetting::modeOfLevel(std::int64_t level)
{
    if (level < 1 || level > 3)
        return std::nullopt;
    return static_cast<MODE>(level - 1);
}

SupportSetting::SupportSetting(std::int32_t maxPower, std::int32_t supportFactor, std::int32_t rampUp,
                               std::int32_t reactivity, bool fromTorque)
{
    if (fromTorque)
        supportFactor = torqueToPower(supportFactor);
    m_maxPower = std::clamp(maxPower, 60, 300);
    m_supportFactor = std::clamp(supportFactor, 90, 420);
    m_supportFactorTorque = powerToTorque(m_supportFactor);
    m_rampUp = std::clamp(rampUp, 0, 100);
    m_reactivity = (reactivity >= 0 && reactivity <= 100) ? reactivity : 50;
}

std::int32_t SupportSetting::powerToTorque(std::int32_t power)
{
    const float scaled = static_cast<float>(10 * static_cast<std::int64_t>(power));
    return roundHalfUp(scaled / 8.377581F) - 70;
}

std::int32_t SupportSetting::torqueToPower(std::int32_t torque)
{
    const float base = static_cast<float>(static_cast<std::int64_t>(torque) + 70);
    const float product = base * 502.65485F;
    return roundHalfUp(product / 600.0F);
}

std::int32_t SupportSetting::getElectricalMaxPower() const
{
    return static_cast<std::int32_t>(std::floor(4.0F * static_cast<float>(m_maxPower) / 3.0F + 0.5F));
}

void SupportSetting::setSupportFactor(std::int32_t power)
{
    m_supportFactor = power;
    m_supportFactorTorque = powerToTorque(power);
}

bool SupportSetting::equals(const SupportSetting& other) const
{
    return m_maxPower == other.m_maxPower && m_rampUp == other.m_rampUp && m_supportFactor == other.m_supportFactor;
}

std::int32_t SupportSetting::hashCode() const
{
    return settingHash(m_maxPower, m_rampUp, m_supportFactor);
}

} // namespace gantrel::core::helpers::riding_behaviour
