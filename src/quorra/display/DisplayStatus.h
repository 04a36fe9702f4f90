#pragma once
// The display's status frame: activity, Bluetooth LE counts, the attached remote's type and
// button states (each with its valid bit), the USB port state, the ambient light and (from
// firmware 1.3-RC1 on) the remote's supply voltage. Immutable once built.
#include "quorra/display/Display.h"
#include "quorra/display/USBStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::display {

class DisplayStatus
{
public:
    static constexpr std::size_t PayloadSize = 8;
    // The packed firmware version (1.3-RC1) from which bytes 4-7 hold two 16-bit readings.
    static constexpr std::int64_t SplitLayoutVersion = 0x01030100;

    // Decodes 8 bytes (fewer raise ShortDataError) with the layout of the display's firmware
    // version; bytes after the eighth are ignored.
    DisplayStatus(std::span<const std::uint8_t> payload, std::int64_t rawFWVersion);
    static std::optional<DisplayStatus> decode(std::span<const std::uint8_t> payload, std::int64_t rawFWVersion);

    bool isActive() const { return m_active; }
    int getBleCount() const { return m_bleCount; }
    bool isControlTypeValid() const { return m_controlTypeValid; }
    Display::ControlType getControlType() const { return m_controlType; }
    int getBleSecureCount() const { return m_bleSecureCount; }
    bool isButtonStateValid() const { return m_buttonStateValid; }
    bool getBtn0() const { return m_btn[0]; }
    bool getBtn1() const { return m_btn[1]; }
    bool getBtn2() const { return m_btn[2]; }
    bool getBtn3() const { return m_btn[3]; }
    bool getBtn4() const { return m_btn[4]; }
    USBStatus getUsbStatus() const { return m_usbStatus; }
    float getAmbientLight() const { return m_ambientLight; }
    double getCtrlVoltage() const { return m_ctrlVoltage; }

    QString toString() const;
    friend bool operator==(const DisplayStatus &, const DisplayStatus &) = default;

private:
    bool m_active = false;
    int m_bleCount = 0;
    bool m_controlTypeValid = false;
    Display::ControlType m_controlType = Display::ControlType::NA;
    int m_bleSecureCount = 0;
    bool m_buttonStateValid = false;
    bool m_btn[5] = {false, false, false, false, false};
    USBStatus m_usbStatus = USBStatus::NA;
    float m_ambientLight = 0.0F;
    double m_ctrlVoltage = 0.0;
};

} // namespace gantrel::quorra::display
