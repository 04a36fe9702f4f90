#pragma once
// The torque sensor's status record: temperature (signed tenths) and the set error flags by
// global code. An immutable value.
#include "quorra/ModuleType.h"
#include "quorra/torquesensor/TSErrorFlag.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::torquesensor {

class TSStatus
{
public:
    TSStatus() = default;

    // Bytes 0-1 temperature, 2-3 the error bits (missing bytes count as 0); nothing for fewer
    // than 2 bytes. The flags' codes name the given module type.
    static std::optional<TSStatus> decode(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType);

    const TSErrorMap &getStatusFlags() const { return m_statusFlags; }
    double getTemperature() const { return m_temperature; }

    friend bool operator==(const TSStatus &, const TSStatus &) = default;

private:
    TSErrorMap m_statusFlags;
    double m_temperature = 0.0;
};

} // namespace gantrel::quorra::torquesensor
