#pragma once
// The torque sensor's torque-and-cadence record: pedal torque and cadence (signed tenths on
// the bus) and the frame's receive time. An immutable value.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::torquesensor {

class TorqueCadence
{
public:
    // Both values 0.0, stamped now.
    TorqueCadence();
    // Raw tenths, stamped now.
    TorqueCadence(std::int32_t rawTorque, std::int32_t rawCadence);

    // Bytes 0-1 torque, 2-3 cadence, little-endian signed tenths; nothing for fewer than 4 bytes.
    static std::optional<TorqueCadence> decode(std::span<const std::uint8_t> payload, std::int64_t timestamp);

    double getUserTorque() const { return m_userTorque; }
    double getCadence() const { return m_cadence; }
    std::int64_t getTimestamp() const { return m_timestamp; }

    // "TSTrqCadence{userTorque=466.0, cadence=-4.2}"
    QString toString() const;

    friend bool operator==(const TorqueCadence &, const TorqueCadence &) = default;

private:
    TorqueCadence(double userTorque, double cadence, std::int64_t timestamp)
        : m_userTorque(userTorque), m_cadence(cadence), m_timestamp(timestamp)
    {
    }

    double m_userTorque = 0.0;
    double m_cadence = 0.0;
    std::int64_t m_timestamp = 0;
};

} // namespace gantrel::quorra::torquesensor
