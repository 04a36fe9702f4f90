/*
 * Reads the unit model's records through a fixed array of reader functions. fromTorvel binds one
 * reader to each record of the model, and currentRecords calls them at the moment of the snapshot,
 * so later changes in the model show up in the next call. Without a model the readers stay empty
 * and the result holds no records.
 */
#include "core/process/brenna/data/TorvelModelRecordSource.h"

#include "arvion/torvel/Torvel.h"

#include <algorithm>

namespace gantrel::core::data {

TorvelModelRecordSource::TorvelModelRecordSource(Readers readers) : m_readers(std::move(readers)) {}

std::shared_ptr<TorvelModelRecordSource> TorvelModelRecordSource::fromTorvel(std::shared_ptr<arvion::torvel::Torvel> torvel)
{
    Readers readers;
    if (torvel) {
        // Each reader keeps the model alive while the source exists.
        const auto of = [&torvel](auto get) -> Reader { return [torvel, get] { return get(*torvel).jsonMembers(); }; };
        using T = arvion::torvel::Torvel;
        // The order must follow TorvelRecords::KEYS, since position alone links a reader to its
        // key. Two swapped lines would still compile but put data under the wrong names. The
        // lambdas return references, so no record is copied on the way to jsonMembers.
        readers = {
            of([](T & t) -> auto& { return t.getSystemInfoData(); }),
            of([](T & t) -> auto& { return t.getTorvelProductionData(); }),
            of([](T & t) -> auto& { return t.getBottomBracketProductionData(); }),
            of([](T & t) -> auto& { return t.getRemoteProductionData(); }),
            of([](T & t) -> auto& { return t.getV12ConnectorBoxProductionData(); }),
            of([](T & t) -> auto& { return t.getTorvelOEMData(); }),
            of([](T & t) -> auto& { return t.getBottomBracketOEMData(); }),
            of([](T & t) -> auto& { return t.getRemoteOEMData(); }),
            of([](T & t) -> auto& { return t.getConfigurationData(); }),
            of([](T & t) -> auto& { return t.getRidingBehaviourData(); }),
            of([](T & t) -> auto& { return t.getTorvelUsageData(); }),
            of([](T & t) -> auto& { return t.getBottomBracketUsageData(); }),
            of([](T & t) -> auto& { return t.getLiveData(); }),
            of([](T & t) -> auto& { return t.getV12ConnectorBoxLightInfo(); }),
        };
    }
    return std::make_shared<TorvelModelRecordSource>(std::move(readers));
}

TorvelRecords TorvelModelRecordSource::currentRecords() const
{
    TorvelRecords out;
    for (std::size_t i = 0; i < m_readers.size(); ++i) {
        if (!m_readers[i])
            continue;
        const auto members = m_readers[i]();
        // One valid value is enough: a record with one filled and nine empty members is kept
        // whole, and objectOf writes the nine as null. A record with no members or only invalid
        // ones stays absent.
        const bool answered = std::any_of(members.begin(), members.end(),
                                          [](const auto& member) { return member.second.isValid(); });
        if (answered)
            out.records[i] = TorvelRecords::objectOf(members);
    }
    return out;
}

} // namespace gantrel::core::data
