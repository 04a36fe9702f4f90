#pragma once
// The 32-bit firmware version of a Kovanta component (heart-beats, bootloader information,
// bundles): major.minor, release or release candidate with its number, patch and dirty flag.
// Ordered by a sort key (major, minor, candidates before the release, rc, patch, dirty last).
#include <QString>

#include <cstdint>

namespace gantrel::kovanta {

class FirmwareVersion
{
public:
    // Callers pass the unsigned 32-bit number; bits above 31 play no part in the fields or the
    // order, only in equality.
    explicit FirmwareVersion(std::int64_t raw = 0) noexcept;

    std::int64_t raw() const noexcept { return m_raw; }
    int major() const noexcept { return static_cast<int>((m_raw >> 24) & 0xFF); }
    int minor() const noexcept { return static_cast<int>((m_raw >> 16) & 0xFF); }
    // A cleared bit 15 marks a release candidate.
    bool releaseCandidate() const noexcept { return (m_raw & 0x8000) == 0; }
    bool dirty() const noexcept { return (m_raw & 0x4000) != 0; }
    int rc() const noexcept { return static_cast<int>((m_raw >> 10) & 0xF); }
    int patch() const noexcept { return static_cast<int>(m_raw & 0x3FF); }

    // Bits 31..15 of raw, bits 13..0 moved up to 14..1, the dirty bit at 0.
    std::uint64_t sortKey() const noexcept { return m_sortKey; }
    // -1, 0 or 1 by the sort keys.
    int compareTo(const FirmwareVersion &other) const noexcept;
    friend bool operator==(const FirmwareVersion &a, const FirmwareVersion &b) noexcept { return a.m_raw == b.m_raw; }
    std::uint32_t hashCode() const noexcept;

    // "1.2", "1.2-10", "1.2-rc3-5", "1.2-rc0", "1.2-dirty".
    QString getDisplayVersion() const;

private:
    std::int64_t m_raw;
    std::uint64_t m_sortKey;
};

} // namespace gantrel::kovanta
