/*
 * Writes the snapshot's records into one JSON object, pairing record and key by their shared
 * position; an absent record leaves no member, not a null.
 */
#include "core/process/brenna/data/BreBikeReport.h"

namespace gantrel::core::data {

JsonObject BreBikeReport::toJson() const
{
    JsonObject json;
    for (std::size_t i = 0; i < TorvelRecords::KEYS.size(); ++i) {
        if (!m_records.records[i])
            continue;
        const std::string_view key = TorvelRecords::KEYS[i];
        json.insert(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())), *m_records.records[i]);
    }
    return json;
}

} // namespace gantrel::core::data
