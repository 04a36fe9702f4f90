#include "arvion/torvel/properties/DiagnosisData.h"

#include <array>

namespace gantrel::arvion::torvel::properties {

namespace {
// Source of a single fault by its code range; codes in no row give -1.
struct SingleFaultSource
{
    std::int32_t firstCode;
    std::int32_t lastCode;
    std::int32_t source;
};
constexpr std::array<SingleFaultSource, 8> kSingleFaultSources{{
    {7, 7, 1},
    {10, 10, 1},
    {12, 12, 1},
    {1, 3, 2},
    {33, 34, 3},
    {30, 31, 4},
    {32, 32, 6},
    {150, 157, 11},
}};
constexpr std::int32_t kTorvelFault = 10;
constexpr std::int32_t kSourceTorvel = 1;
} // namespace

std::int32_t DiagnosisData::identifySourceOfError(const QList<DiagnosisFault>& faults)
{
    if (faults.isEmpty())
        return kSourceAllOk;
    if (faults.size() == 1) {
        const std::int32_t code = faults.front().faultCode;
        for (const SingleFaultSource& row : kSingleFaultSources) {
            if (code >= row.firstCode && code <= row.lastCode)
                return row.source;
        }
        return kSourceUnknown;
    }
    for (const DiagnosisFault& f : faults) {
        if (f.faultCode == kTorvelFault)
            return kSourceTorvel;
    }
    return kSourceUnknown;
}

void DiagnosisData::set(std::int32_t faultState, QList<DiagnosisFault> faults)
{
    {
        std::lock_guard lock(m_mutex);
        m_faultState = faultState;
        m_sourceOfError = identifySourceOfError(faults);
        m_faults = std::move(faults);
    }
    fireChanged();
}

bool DiagnosisData::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < kPayloadSize)
        return false;
    QList<DiagnosisFault> faults;
    for (std::size_t i = 1; i < kPayloadSize; ++i) {
        if (payload[i] != 0)
            faults.append({i < kFirstHardFault ? 1 : 2, payload[i]});
    }
    set(payload[0], std::move(faults));
    return true;
}

} // namespace gantrel::arvion::torvel::properties
