#include "kovanta/FirmwareVersion.h"

namespace gantrel::kovanta {

FirmwareVersion::FirmwareVersion(std::int64_t raw) noexcept : m_raw(raw)
{
    const auto bits = static_cast<std::uint64_t>(raw) & 0xFFFFFFFFu;
    m_sortKey = (bits & 0xFFFF8000u) | ((bits & 0x3FFFu) << 1) | ((bits >> 14) & 1u);
}

int FirmwareVersion::compareTo(const FirmwareVersion &other) const noexcept
{
    return m_sortKey < other.m_sortKey ? -1 : m_sortKey > other.m_sortKey ? 1 : 0;
}

std::uint32_t FirmwareVersion::hashCode() const noexcept
{
    const auto bits = static_cast<std::uint64_t>(m_raw);
    return static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> 32);
}

QString FirmwareVersion::getDisplayVersion() const
{
    QString text = QString::number(major()) + QLatin1Char('.') + QString::number(minor());
    if (releaseCandidate())
        text += QStringLiteral("-rc") + QString::number(rc());
    if (patch() >= 1)
        text += QLatin1Char('-') + QString::number(patch());
    if (dirty())
        text += QStringLiteral("-dirty");
    return text;
}

} // namespace gantrel::kovanta
