#pragma once
// The remote's production data (answer [1,6]).

#include "arvion/torvel/properties/ComponentProductionData.h"
#include "arvion/torvel/properties/Variants.h"

namespace gantrel::arvion::torvel::properties {

class RemoteProductionData : public ComponentProductionData
{
public:
    RemoteProductionData() : ComponentProductionData(kKeys) {}

private:
    static constexpr const char* kKeys[3] = {"remote_serial_number", "remote_version", "remote_hardware_version"};
    ArvionModule::MODULE variantOf(int code) const override { return Variants::remote(code); }
};

} // namespace gantrel::arvion::torvel::properties
