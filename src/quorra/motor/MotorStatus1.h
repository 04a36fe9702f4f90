#pragma once
// The motor's first status frame: status, support mode, battery charge and range, light command,
// state and power, and two temperatures. Immutable once built.
#include "quorra/motor/LightCommand.h"
#include "quorra/motor/LightStatus.h"
#include "quorra/motor/MotorStatus.h"
#include "quorra/motor/SupportMode.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorStatus1
{
public:
    static constexpr std::size_t PayloadSize = 8;

    // The empty record the motor holds before the first frame.
    MotorStatus1() = default;
    // Decodes at least 8 bytes (later ones are ignored); fewer raise ShortDataError.
    explicit MotorStatus1(std::span<const std::uint8_t> payload);
    // The record, or nothing for a payload shorter than its layout.
    static std::optional<MotorStatus1> decode(std::span<const std::uint8_t> payload);

    MotorStatus motorStatus() const { return m_motorStatus; }
    SupportMode supportModeState() const { return m_supportModeState; }
    int RSoc() const { return m_RSoc; }
    int remRange() const { return m_remRange; }
    LightCommand lightCommand() const { return m_lightCommand; }
    LightStatus lightStatus() const { return m_lightStatus; }
    double lightPower() const { return m_lightPower; }
    int motorMCUTemp() const { return m_motorMCUTemp; }
    double motorBoardTemp() const { return m_motorBoardTemp; }

    QString toString() const;
    friend bool operator==(const MotorStatus1 &, const MotorStatus1 &) = default;

private:
    MotorStatus m_motorStatus = MotorStatus::IDLE;
    SupportMode m_supportModeState = SupportMode::NONE;
    int m_RSoc = 0;
    int m_remRange = 0;
    LightCommand m_lightCommand = LightCommand::OFF;
    LightStatus m_lightStatus = LightStatus::OFF;
    double m_lightPower = 0.0;
    int m_motorMCUTemp = 0;
    double m_motorBoardTemp = 0.0;
};

} // namespace gantrel::quorra::motor
