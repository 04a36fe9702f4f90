#pragma once
// The values of one assist mode of the first-generation drive: max power, support factor (as
// rider power and as the unit's torque value), ramp-up and reactivity.

#include <cstdint>
#include <optional>

namespace gantrel::core::helpers::riding_behaviour {

class SupportSetting
{
public:
    // Declaration order is the ordinal; the level a file carries is ordinal + 1.
    enum class MODE { AUVEL, MERREN, BRAXO };
    static constexpr MODE kModes[] = {MODE::AUVEL, MODE::MERREN, MODE::BRAXO};
    static constexpr int level(MODE mode) { return static_cast<int>(mode) + 1; }
    // The mode of a level 1..3; none for any other level.
    static std::optional<MODE> modeOfLevel(std::int64_t level);

    struct Defs
    {
        static constexpr std::int32_t MIN_SUPPORT_TORQUE = 37;  // 90 W
        static constexpr std::int32_t MAX_SUPPORT_TORQUE = 431; // 420 W
    };

    // Bounds maxPower to 60..300, supportFactor (watts; a torque value when fromTorque is set,
    // converted first) to 90..420, rampUp to 0..100; a reactivity outside 0..100 becomes 50.
    SupportSetting(std::int32_t maxPower, std::int32_t supportFactor, std::int32_t rampUp, std::int32_t reactivity,
                   bool fromTorque);

    // Single-precision conversions, rounded half upward.
    static std::int32_t powerToTorque(std::int32_t power);
    static std::int32_t torqueToPower(std::int32_t torque);

    std::int32_t getMaxPower() const { return m_maxPower; }
    std::int32_t getSupportFactor() const { return m_supportFactor; }
    std::int32_t getSupportFactorTorque() const { return m_supportFactorTorque; }
    std::int32_t getRampUp() const { return m_rampUp; }
    // The electrical max power the unit draws for the max power: 4/3 of it, single precision,
    // halves up (300 gives 400, 60 gives 80).
    std::int32_t getElectricalMaxPower() const;
    std::int32_t getReactivity() const { return m_reactivity; }

    // Setters store their value unchanged.
    void setMaxPower(std::int32_t power) { m_maxPower = power; }
    void setSupportFactor(std::int32_t power);
    void setRampUp(std::int32_t value) { m_rampUp = value; }

    // Max power, ramp-up and support factor only; reactivity and torque take no part.
    bool equals(const SupportSetting& other) const;
    bool operator==(const SupportSetting& other) const { return equals(other); }
    std::int32_t hashCode() const;

private:
    std::int32_t m_maxPower;
    std::int32_t m_supportFactor;
    std::int32_t m_supportFactorTorque;
    std::int32_t m_rampUp;
    std::int32_t m_reactivity;
};

} // namespace gantrel::core::helpers::riding_behaviour
