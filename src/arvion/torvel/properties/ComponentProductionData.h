#pragma once
// Shared layout of the remote's and the 12 V connector box's production answers ([1,6],
// [1,8]): serial number, variant byte, hardware version.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/RecordJson.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct ComponentProductionValues
{
    std::optional<std::int64_t> serialNumber;
    std::optional<ArvionModule::MODULE> version;
    std::optional<std::int32_t> hardwareVersion;
};

class ComponentProductionData : public LockedRecord<ComponentProductionValues>
{
public:
    static constexpr std::size_t kPayloadSize = 6;

    // Stores the three values (variant decoded by this component's row) and fires "changed".
    void set(std::int64_t serialNumber, int variantCode, std::int32_t hardwareVersion)
    {
        store(Values{serialNumber, variantOf(variantCode), hardwareVersion});
    }

    bool decode(std::span<const std::uint8_t> payload)
    {
        const AnswerReader r(payload);
        if (!r.fits(kPayloadSize))
            return false;
        set(r.u32(0), r.u8(4), r.u8(5));
        return true;
    }

    RecordJson::Members jsonMembers() const
    {
        const Values v = snapshot();
        return RecordJson(RecordJson::Nulls::Written)
            .add(m_keys[0], v.serialNumber)
            .add(m_keys[1], v.version)
            .add(m_keys[2], v.hardwareVersion)
            .take();
    }
    QString toJson() const { return RecordJson::toText(jsonMembers()); }

protected:
    // keys: serial number, variant and hardware-version keys of the component.
    explicit ComponentProductionData(const char* const (&keys)[3]) : m_keys{keys[0], keys[1], keys[2]} {}
    virtual ArvionModule::MODULE variantOf(int code) const = 0;

private:
    const char* m_keys[3];
};

} // namespace gantrel::arvion::torvel::properties
