#pragma once
// The unit's riding-behaviour settings (answer [3,6]): for modes 1..3 max power (W), ramp-up
// (%), support factor (the unit's torque value) and reactivity (%). Every value is absent until
// the unit's first answer; each answer replaces all twelve. Safe to read and update from any
// thread.

#include "arvion/torvel/properties/RecordJson.h"
#include "utility/Observable.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

class RidingBehaviourData : public utility::Observable
{
public:
    // The values of one mode as last reported.
    struct Mode
    {
        std::optional<std::int32_t> maxPower;
        std::optional<std::int32_t> rampUp;
        std::optional<std::int32_t> supportFactor;
        std::optional<std::int32_t> reactivity;
        bool operator==(const Mode&) const = default;
    };
    static constexpr int kModes = 3;
    // Answer [3,6] and the body of the write frame [3,5]: per mode ramp-up (1 byte), support
    // factor and max power (16 bits each), then the three reactivities.
    static constexpr std::size_t kPayloadSize = 18;

    RidingBehaviourData() = default;

    // mode is 1..3 (AUVEL, MERREN, BRAXO); any other number gives an empty mode.
    Mode mode(int mode) const
    {
        std::lock_guard lock(m_mutex);
        return (mode >= 1 && mode <= kModes) ? m_modes[static_cast<std::size_t>(mode - 1)] : Mode{};
    }
    // All three modes of one answer, taken together.
    std::array<Mode, kModes> modes() const
    {
        std::lock_guard lock(m_mutex);
        return m_modes;
    }
    std::optional<std::int32_t> getMaxPower(int m) const { return mode(m).maxPower; }
    std::optional<std::int32_t> getRampUp(int m) const { return mode(m).rampUp; }
    std::optional<std::int32_t> getSupportFactor(int m) const { return mode(m).supportFactor; }
    std::optional<std::int32_t> getReactivity(int m) const { return mode(m).reactivity; }

    // One answer of the unit: all three modes at once (no event).
    void update(const std::array<Mode, kModes>& modes)
    {
        std::lock_guard lock(m_mutex);
        m_modes = modes;
    }

    // Decodes one answer, stores all twelve values, then fires "changed"; false (nothing
    // stored) when the payload is short.
    bool decode(std::span<const std::uint8_t> payload);

    // The twelve keys, null values as null.
    RecordJson::Members jsonMembers() const;
    QString toJson() const { return RecordJson::toText(jsonMembers()); }

private:
    mutable std::mutex m_mutex;
    std::array<Mode, kModes> m_modes{};
};

} // namespace gantrel::arvion::torvel::properties
