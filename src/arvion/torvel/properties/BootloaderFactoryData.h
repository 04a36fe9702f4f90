#pragma once
// The unit's variant as its bootloader factory data gives it: byte 28 of the production
// answer [1,2]. No JSON form.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"
#include "arvion/torvel/properties/TorvelProductionData.h"
#include "arvion/torvel/properties/Variants.h"

#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct BootloaderFactoryValues
{
    std::optional<ArvionModule::MODULE> torvelVersion;
};

class BootloaderFactoryData : public LockedRecord<BootloaderFactoryValues>
{
public:
    // Stores the unit variant of that byte and fires "changed".
    void set(int variantCode) { store(Values{Variants::torvel(variantCode)}); }

    // Takes the variant from a production answer; false (nothing stored) when it is short.
    bool decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < TorvelProductionData::kPayloadSize)
            return false;
        set(payload[TorvelProductionData::kVariantOffset]);
        return true;
    }
};

} // namespace gantrel::arvion::torvel::properties
