#pragma once
// The values of one assist mode of the current-generation (Quorra) motor: max power, support
// factor (rider power) and ramp-up.

#include <cstdint>
#include <optional>

namespace gantrel::core::helpers::riding_behaviour {

class QorSupportSetting
{
public:
    // Declaration order is the ordinal; the level a file carries is ordinal + 1.
    enum class MODE { AUVEL, MERREN, BRAXO };
    static constexpr MODE kModes[] = {MODE::AUVEL, MODE::MERREN, MODE::BRAXO};
    static constexpr int level(MODE mode) { return static_cast<int>(mode) + 1; }
    // The mode of a level 1..3; none for any other level.
    static std::optional<MODE> modeOfLevel(std::int64_t level);

    // Bounds maxPower to 60..350, supportFactor to 90..420, rampUp to 0..100.
    QorSupportSetting(std::int32_t maxPower, std::int32_t supportFactor, std::int32_t rampUp);

    std::int32_t getMaxPower() const { return m_maxPower; }
    std::int32_t getSupportFactor() const { return m_supportFactor; }
    std::int32_t getRampUp() const { return m_rampUp; }
    // Setters store their value unchanged.
    void setMaxPower(std::int32_t v) { m_maxPower = v; }
    void setSupportFactor(std::int32_t v) { m_supportFactor = v; }
    void setRampUp(std::int32_t v) { m_rampUp = v; }

    bool equals(const QorSupportSetting& other) const;
    bool operator==(const QorSupportSetting& other) const { return equals(other); }
    std::int32_t hashCode() const;

private:
    std::int32_t m_maxPower;
    std::int32_t m_supportFactor;
    std::int32_t m_rampUp;
};

} // namespace gantrel::core::helpers::riding_behaviour
