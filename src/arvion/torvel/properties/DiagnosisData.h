#pragma once
// Result of the unit's diagnosis test: the faults it found and the likely source of a problem.

#include <QList>

#include <cstdint>

namespace gantrel::arvion::torvel::properties {

class DiagnosisData
{
public:
    // One fault of the diagnosis result: severity 1 soft, 2 hard; the fault code.
    struct DiagnosisFault {
        std::int32_t severity = 0;
        std::int32_t faultCode = 0;

        std::int32_t getSeverity() const { return severity; }
        std::int32_t getFaultCode() const { return faultCode; }
    };

    // Source codes of the evaluation: -2 all in order, -1 not identified, 1..6 named sources.
    static constexpr std::int32_t kSourceAllOk = -2;
    static constexpr std::int32_t kSourceUnknown = -1;

    const QList<DiagnosisFault>& getFaults() const { return m_faults; }
    void setFaults(QList<DiagnosisFault> faults) { m_faults = std::move(faults); }
    std::int32_t getSourceOfError() const { return m_sourceOfError; }
    void setSourceOfError(std::int32_t source) { m_sourceOfError = source; }

private:
    QList<DiagnosisFault> m_faults;
    std::int32_t m_sourceOfError = kSourceUnknown;
};

} // namespace gantrel::arvion::torvel::properties
