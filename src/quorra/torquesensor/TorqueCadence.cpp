#include "quorra/torquesensor/TorqueCadence.h"

#include "utility/TextForms.h"

#include <chrono>

namespace gantrel::quorra::torquesensor {

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double tenths(std::span<const std::uint8_t> p, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8))) / 10.0;
}

} // namespace

TorqueCadence::TorqueCadence() : m_timestamp(nowMs()) {}

TorqueCadence::TorqueCadence(std::int32_t rawTorque, std::int32_t rawCadence)
    : m_userTorque(rawTorque / 10.0), m_cadence(rawCadence / 10.0), m_timestamp(nowMs())
{
}

std::optional<TorqueCadence> TorqueCadence::decode(std::span<const std::uint8_t> payload, std::int64_t timestamp)
{
    if (payload.size() < 4)
        return std::nullopt;
    return TorqueCadence(tenths(payload, 0), tenths(payload, 2), timestamp);
}

QString TorqueCadence::toString() const
{
    return QStringLiteral("TSTrqCadence{userTorque=") + utility::TextForms::doubleText(m_userTorque)
           + QStringLiteral(", cadence=") + utility::TextForms::doubleText(m_cadence) + QStringLiteral("}");
}

} // namespace gantrel::quorra::torquesensor
