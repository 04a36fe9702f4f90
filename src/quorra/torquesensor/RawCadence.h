#pragma once
// The torque sensor's raw-cadence record: bytes 0 and 2 of its frame. An immutable value.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::torquesensor {

class RawCadence
{
public:
    RawCadence() = default;

    // Nothing for fewer than 4 bytes; bytes 1 and 3 are not read.
    static std::optional<RawCadence> decode(std::span<const std::uint8_t> payload);

    std::int32_t getReserved() const { return m_reserved; }
    std::int32_t getRawCadenceTicks() const { return m_rawCadenceTicks; }

    // "RawCadence{reserved=5, rawCadenceTicks=23}"
    QString toString() const;

    friend bool operator==(const RawCadence &, const RawCadence &) = default;

private:
    std::int32_t m_reserved = 0;
    std::int32_t m_rawCadenceTicks = 0;
};

} // namespace gantrel::quorra::torquesensor
