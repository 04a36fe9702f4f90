#pragma once
// Result of the unit's diagnosis test (answer [7,8]): the fault state byte, the faults it found
// and the likely source of a problem. Safe to read and refill from any thread.

#include <QList>

#include "utility/Observable.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

class DiagnosisData : public utility::Observable
{
public:
    // One fault of the diagnosis result: severity 1 soft, 2 hard; the fault code.
    struct DiagnosisFault
    {
        std::int32_t severity = 0;
        std::int32_t faultCode = 0;

        std::int32_t getSeverity() const { return severity; }
        std::int32_t getFaultCode() const { return faultCode; }
        bool operator==(const DiagnosisFault&) const = default;
    };

    // Source codes of the evaluation: -2 all in order, -1 not identified, 1..6 and 11 named sources.
    static constexpr std::int32_t kSourceAllOk = -2;
    static constexpr std::int32_t kSourceUnknown = -1;

    static constexpr std::size_t kPayloadSize = 26;
    // Bytes 1..10 carry soft faults, 11..25 hard faults; 0 is no fault.
    static constexpr std::size_t kFirstHardFault = 11;

    QList<DiagnosisFault> getFaults() const
    {
        std::lock_guard lock(m_mutex);
        return m_faults;
    }
    void setFaults(QList<DiagnosisFault> faults)
    {
        std::lock_guard lock(m_mutex);
        m_faults = std::move(faults);
    }
    std::int32_t getSourceOfError() const
    {
        std::lock_guard lock(m_mutex);
        return m_sourceOfError;
    }
    void setSourceOfError(std::int32_t source)
    {
        std::lock_guard lock(m_mutex);
        m_sourceOfError = source;
    }
    std::optional<std::int32_t> getFaultState() const
    {
        std::lock_guard lock(m_mutex);
        return m_faultState;
    }

    // Back to the state before the first answer (no state, no faults, source unknown), without
    // an event.
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_faultState.reset();
        m_faults.clear();
        m_sourceOfError = kSourceUnknown;
    }

    // Stores the state and the faults, derives the source of error, then fires "changed".
    void set(std::int32_t faultState, QList<DiagnosisFault> faults);
    // Decodes one answer; false (nothing stored) when it is short.
    bool decode(std::span<const std::uint8_t> payload);

    // The source of error the faults point to (severity plays no part).
    static std::int32_t identifySourceOfError(const QList<DiagnosisFault>& faults);

private:
    mutable std::mutex m_mutex;
    std::optional<std::int32_t> m_faultState;
    QList<DiagnosisFault> m_faults;
    std::int32_t m_sourceOfError = kSourceUnknown;
};

} // namespace gantrel::arvion::torvel::properties
