#include "arvion/torvel/properties/RidingBehaviourData.h"

#include "arvion/torvel/properties/AnswerReader.h"

namespace gantrel::arvion::torvel::properties {

bool RidingBehaviourData::decode(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    std::array<Mode, kModes> modes;
    for (std::size_t m = 0; m < kModes; ++m) {
        const std::size_t base = 5 * m;
        modes[m] = Mode{r.u16(base + 3), r.u8(base), r.u16(base + 1), r.u8(15 + m)};
    }
    {
        std::lock_guard lock(m_mutex);
        m_modes = modes;
    }
    fireChanged();
    return true;
}

RecordJson::Members RidingBehaviourData::jsonMembers() const
{
    const auto m = modes();
    return RecordJson(RecordJson::Nulls::Written)
        .add("mode1_ramp_up", m[0].rampUp)
        .add("mode1_support_factor", m[0].supportFactor)
        .add("mode1_max_power", m[0].maxPower)
        .add("mode2_ramp_up", m[1].rampUp)
        .add("mode2_support_factor", m[1].supportFactor)
        .add("mode2_max_power", m[1].maxPower)
        .add("mode3_ramp_up", m[2].rampUp)
        .add("mode3_support_factor", m[2].supportFactor)
        .add("mode3_max_power", m[2].maxPower)
        .add("mode1_reactivity", m[0].reactivity)
        .add("mode2_reactivity", m[1].reactivity)
        .add("mode3_reactivity", m[2].reactivity)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
