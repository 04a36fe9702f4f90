#pragma once
// An immutable snapshot of the values that decide whether a motor needs the flash fix: its
// flash state, serial number, report flag, firmware, wheel lengths, speed limits and brand.
// Built by the motor whenever a parameter batch brings them.
#include "quorra/bike/OEM.h"
#include "quorra/motor/FlashState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::quorra::motor {

class MotorFlashStatus
{
public:
    // The motor firmware range ("1.6" to "1.8", both included) that always needs the fix.
    static std::int64_t FW_VERSION_1_6();
    static std::int64_t FW_VERSION_1_8();

    MotorFlashStatus(std::int64_t fwVersion, std::optional<QString> serialNumber, bool cloudReported,
                     FlashState flashState, std::int32_t wheelLength, std::int32_t wheelLengthOEM,
                     std::int64_t oemSerialNumber, double maxSpeed, double maxSpeedOEM);

    FlashState flashState() const { return m_flashState; }
    const std::optional<QString> &serialNumber() const { return m_serialNumber; }
    bool flashErased() const { return m_flashErased; }
    bool cloudReported() const { return m_cloudReported; }
    std::int64_t fwVersion() const { return m_fwVersion; }
    std::int32_t wheelLength() const { return m_wheelLength; }
    std::int32_t wheelLengthOEM() const { return m_wheelLengthOEM; }
    double maxSpeed() const { return m_maxSpeed; }
    double maxSpeedOEM() const { return m_maxSpeedOEM; }
    bike::OEM oem() const { return m_oem; }

    bool needsFixing() const;
    QString toString() const;

    friend bool operator==(const MotorFlashStatus &, const MotorFlashStatus &) = default;

private:
    FlashState m_flashState;
    std::optional<QString> m_serialNumber;
    bool m_flashErased;
    bool m_cloudReported;
    std::int64_t m_fwVersion;
    std::int32_t m_wheelLength;
    std::int32_t m_wheelLengthOEM;
    double m_maxSpeed;
    double m_maxSpeedOEM;
    bike::OEM m_oem;
};

} // namespace gantrel::quorra::motor
