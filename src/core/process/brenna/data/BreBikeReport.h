#pragma once
// Snapshot of a Brenna bike for its reports ("Bike"): the Torvel unit's data records as the
// unit model holds them when the snapshot is made. Sends nothing to the unit.
#include "core/process/data/JsonValue.h"
#include "core/process/brenna/data/TorvelRecords.h"

namespace gantrel::core::data {

class BreBikeReport
{
public:
    explicit BreBikeReport(const TorvelRecordSource& unit) : m_records(unit.currentRecords()) {}
    explicit BreBikeReport(TorvelRecords records) : m_records(std::move(records)) {}

    // One member per present record, under its key; {} when the unit holds none.
    JsonObject toJson() const;

private:
    TorvelRecords m_records;
};

} // namespace gantrel::core::data
