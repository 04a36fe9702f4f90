/*
 * Converts a record's named values to a JSON object, choosing the JSON type by the type each value
 * holds.
 */
#include "core/process/brenna/data/TorvelRecords.h"

namespace gantrel::core::data {

JsonObject TorvelRecords::objectOf(const arvion::torvel::properties::RecordJson::Members& members)
{
    JsonObject object;
    for (const auto& [key, value] : members) {
        switch (value.typeId()) {
        case QMetaType::Bool:
            object.insert(key, value.toBool());
            break;
        case QMetaType::LongLong:
            object.insert(key, static_cast<long long>(value.toLongLong()));
            break;
        case QMetaType::Double:
            object.insert(key, value.toDouble());
            break;
        case QMetaType::QString:
            object.insert(key, value.toString());
            break;
        // Invalid values and types not listed above, a plain int included, become null, so the key
        // stays visible in the report.
        default:
            object.insert(key, JsonValue());
            break;
        }
    }
    return object;
}

} // namespace gantrel::core::data
