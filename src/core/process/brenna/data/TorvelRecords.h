#pragma once
// The fourteen current data records of a Torvel unit model, each possibly absent (the unit
// has not answered its read request yet), as the Brenna reports read them. A record is handed
// over as its own JSON object (the record's toJson), taken when the snapshot is made.
//
// TorvelRecordSource is what a unit model offers for it; the Torvel model implements it once
// it holds the records.
#include "arvion/torvel/properties/RecordJson.h"
#include "core/process/data/JsonValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace gantrel::core::data {

struct TorvelRecords
{
    // The records' report keys, in the order their members are written.
    static constexpr std::array<std::string_view, 14> KEYS{"systemInfoData",
                                                           "torvelProductionData",
                                                           "bottomBracketProductionData",
                                                           "remoteProductionData",
                                                           "v12ConnectorBoxProductionData",
                                                           "torvelOEMData",
                                                           "bottomBracketOEMData",
                                                           "remoteOEMData",
                                                           "configurationData",
                                                           "ridingBehaviourData",
                                                           "torvelUsageData",
                                                           "bottomBracketUsageData",
                                                           "liveData",
                                                           "v12ConnectorBoxLightInfo"};

    // By position in KEYS.
    std::array<std::optional<JsonObject>, 14> records;

    // A record's JSON members (its jsonMembers()) as a report object, in the record's order:
    // null, booleans, whole numbers, reals and texts taken over as they are.
    static JsonObject objectOf(const arvion::torvel::properties::RecordJson::Members& members);
};

class TorvelRecordSource
{
public:
    virtual ~TorvelRecordSource() = default;
    virtual TorvelRecords currentRecords() const = 0;
};

} // namespace gantrel::core::data
