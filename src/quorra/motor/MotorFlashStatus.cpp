#include "quorra/motor/MotorFlashStatus.h"

#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"
#include "utility/TextForms.h"

namespace gantrel::quorra::motor {

namespace {

std::int64_t motorVersion(const char *text)
{
    return static_cast<std::int64_t>(
        VersionUtil::constructVersion(ModuleType::MOTOR_G4, FirmwareType::APP, QString::fromLatin1(text)));
}

const QString kErasedSerial = QStringLiteral("0000000000000000");

} // namespace

std::int64_t MotorFlashStatus::FW_VERSION_1_6()
{
    static const std::int64_t v = motorVersion("1.6");
    return v;
}

std::int64_t MotorFlashStatus::FW_VERSION_1_8()
{
    static const std::int64_t v = motorVersion("1.8");
    return v;
}

MotorFlashStatus::MotorFlashStatus(std::int64_t fwVersion, std::optional<QString> serialNumber, bool cloudReported,
                                   FlashState flashState, std::int32_t wheelLength, std::int32_t wheelLengthOEM,
                                   std::int64_t oemSerialNumber, double maxSpeed, double maxSpeedOEM)
    : m_flashState(flashState)
    , m_serialNumber(std::move(serialNumber))
    , m_flashErased(m_serialNumber && *m_serialNumber == kErasedSerial)
    , m_cloudReported(cloudReported)
    , m_fwVersion(fwVersion)
    , m_wheelLength(wheelLength)
    , m_wheelLengthOEM(wheelLengthOEM)
    , m_maxSpeed(maxSpeed)
    , m_maxSpeedOEM(maxSpeedOEM)
    , m_oem(bike::OEMs::of(oemSerialNumber))
{
}

bool MotorFlashStatus::needsFixing() const
{
    if (m_flashErased && m_flashState != FlashState::ERASED_LEGALIZED_NOT_RECOVERED
        && m_flashState != FlashState::ERASED_OEM_DATA_RECOVERED)
        return true;
    if (m_fwVersion >= FW_VERSION_1_6() && m_fwVersion <= FW_VERSION_1_8())
        return true;
    if (m_maxSpeed == 0.0)
        return true;
    if (m_maxSpeedOEM == 0.0 && m_wheelLengthOEM != 7000)
        return true;
    switch (m_flashState) {
    case FlashState::NA:
    case FlashState::INTACT_DISABLED:
    case FlashState::ERASED:
    case FlashState::ERASED_DISABLED:
    case FlashState::ERASED_LEGALIZED:
        return true;
    default:
        break;
    }
    return m_oem == bike::OEMs::atPosition(2) && m_wheelLengthOEM == 2650;
}

QString MotorFlashStatus::toString() const
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("MotorFlashStatus{flashState=") + motor::toString(m_flashState)
           + QStringLiteral(", serialNumber='") + (m_serialNumber ? *m_serialNumber : QStringLiteral("null"))
           + QStringLiteral("', flashErased=") + flag(m_flashErased) + QStringLiteral(", cloudReported=")
           + flag(m_cloudReported) + QStringLiteral(", fwVersion=") + QString::number(m_fwVersion)
           + QStringLiteral(", wheelLength=") + QString::number(m_wheelLength) + QStringLiteral(", wheelLengthOEM=")
           + QString::number(m_wheelLengthOEM) + QStringLiteral(", maxSpeed=")
           + utility::TextForms::doubleText(m_maxSpeed) + QStringLiteral(", maxSpeedOEM=")
           + utility::TextForms::doubleText(m_maxSpeedOEM) + QStringLiteral(", oem=") + bike::toString(m_oem)
           + QStringLiteral("}");
}

} // namespace gantrel::quorra::motor
