#include "quorra/display/DisplayStatus.h"

#include "quorra/QuorraError.h"
#include "utility/TextForms.h"

#include <bit>
#include <string>

namespace gantrel::quorra::display {

namespace {

QString yesNo(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DisplayStatus::DisplayStatus(std::span<const std::uint8_t> p, std::int64_t rawFWVersion)
{
    if (p.size() < PayloadSize)
        throw ShortDataError("DisplayStatus: " + std::to_string(p.size()) + " bytes, 8 needed");
    m_active = p[0] == 1;
    m_bleCount = p[1] & 0x03;
    m_controlTypeValid = (p[1] & 0x80) != 0;
    m_controlType = m_controlTypeValid ? Display::ControlTypes::fromCode((p[1] >> 2) & 0x1F) : Display::ControlType::NA;
    m_bleSecureCount = p[2] & 0x03;
    m_buttonStateValid = (p[2] & 0x80) != 0;
    for (int i = 0; i < 5; ++i)
        m_btn[i] = m_buttonStateValid && ((p[2] >> (i + 2)) & 0x01) != 0;
    m_usbStatus = USBStatusTable::valueOf(p[3]);
    if (rawFWVersion >= SplitLayoutVersion) {
        m_ambientLight = static_cast<float>(p[4] | (p[5] << 8));
        m_ctrlVoltage = static_cast<double>(p[6] | (p[7] << 8)) / 1000.0;
    } else {
        const std::uint32_t bits = static_cast<std::uint32_t>(p[4]) | (static_cast<std::uint32_t>(p[5]) << 8)
                                   | (static_cast<std::uint32_t>(p[6]) << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
        m_ambientLight = std::bit_cast<float>(bits);
        m_ctrlVoltage = 0.0;
    }
}

std::optional<DisplayStatus> DisplayStatus::decode(std::span<const std::uint8_t> payload, std::int64_t rawFWVersion)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return DisplayStatus(payload, rawFWVersion);
}

QString DisplayStatus::toString() const
{
    return QStringLiteral("DisplayStatus{active=") + yesNo(m_active) + QStringLiteral(", bleCount=")
           + QString::number(m_bleCount) + QStringLiteral(", controlTypeValid=") + yesNo(m_controlTypeValid)
           + QStringLiteral(", controlType=") + display::toString(m_controlType) + QStringLiteral(", bleSecureCount=")
           + QString::number(m_bleSecureCount) + QStringLiteral(", buttonStateValid=") + yesNo(m_buttonStateValid)
           + QStringLiteral(", btn0=") + yesNo(m_btn[0]) + QStringLiteral(", btn1=") + yesNo(m_btn[1])
           + QStringLiteral(", btn2=") + yesNo(m_btn[2]) + QStringLiteral(", btn3=") + yesNo(m_btn[3])
           + QStringLiteral(", btn4=") + yesNo(m_btn[4]) + QStringLiteral(", usbStatus=") + display::toString(m_usbStatus)
           + QStringLiteral(", ambientLight=") + utility::TextForms::floatText(m_ambientLight)
           + QStringLiteral(", ctrlVoltage=") + utility::TextForms::doubleText(m_ctrlVoltage) + QLatin1Char('}');
}

} // namespace gantrel::quorra::display
