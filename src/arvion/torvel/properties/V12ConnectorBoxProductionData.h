#pragma once
// The 12 V connector box's production data (answer [1,8]).

#include "arvion/torvel/properties/ComponentProductionData.h"
#include "arvion/torvel/properties/Variants.h"

namespace gantrel::arvion::torvel::properties {

class V12ConnectorBoxProductionData : public ComponentProductionData
{
public:
    V12ConnectorBoxProductionData() : ComponentProductionData(kKeys) {}

private:
    static constexpr const char* kKeys[3] = {"v12_connector_box_serial_number", "v12_connector_box_version",
                                             "v12_connector_box_hardware_version"};
    ArvionModule::MODULE variantOf(int code) const override { return Variants::v12ConnectorBox(code); }
};

} // namespace gantrel::arvion::torvel::properties
