#pragma once
// The live Torvel unit as a TorvelRecordSource: each of the fourteen report records is read
// from the unit model's record when the snapshot is made. A record counts as present once it
// holds at least one value (the unit has answered its read request since it was emptied);
// otherwise it is absent. Reads only what the model holds: nothing is sent to the unit.
#include "arvion/torvel/properties/RecordJson.h"
#include "core/process/brenna/data/TorvelRecords.h"

#include <array>
#include <functional>
#include <memory>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::data {

class TorvelModelRecordSource : public TorvelRecordSource
{
public:
    // One reader per record, by position in TorvelRecords::KEYS; an empty reader is absent.
    using Reader = std::function<arvion::torvel::properties::RecordJson::Members()>;
    using Readers = std::array<Reader, TorvelRecords::KEYS.size()>;

    explicit TorvelModelRecordSource(Readers readers);

    // The records of a unit model; a null model gives a source where every record is absent.
    static std::shared_ptr<TorvelModelRecordSource> fromTorvel(std::shared_ptr<arvion::torvel::Torvel> torvel);

    TorvelRecords currentRecords() const override;

private:
    Readers m_readers;
};

} // namespace gantrel::core::data
