#include "arvion/torvel/properties/SystemInfoData.h"

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/Variants.h"

#include <algorithm>

namespace gantrel::arvion::torvel::properties {

namespace {
double versionAt(const AnswerReader& r, std::size_t at)
{
    return ArvionModule::formatSoftwareVersion(r.u8(at), r.u8(at + 1));
}
} // namespace

bool SystemInfoData::decode(std::span<const std::uint8_t> payload, std::atomic<double>* softwareVersion)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    Values v;
    v.torvelSoftwareVersion = versionAt(r, 0);
    v.remoteSoftwareVersion = versionAt(r, 2);
    v.remoteHardwareVersion = r.u16(4);
    v.remoteSerialNumber = r.u32(6);
    v.bottomBracketSoftwareVersion = versionAt(r, 10);
    v.bottomBracketHardwareVersion = r.u16(12);
    v.bottomBracketSerialNumber = r.u32(14);
    v.batterySoftwareVersion = versionAt(r, 18);
    v.batterySerialNumber = r.u32(22);
    v.remoteVersion = Variants::remote(r.u8(26));
    v.torvelVersion = Variants::torvel(r.u8(27));
    v.batteryVersion = Variants::battery(r.u8(29));
    v.v12ConnectorBoxVersion = Variants::v12ConnectorBox(r.u8(30));
    v.v12ConnectorBoxHardwareVersion = r.u8(31);
    v.v12ConnectorBoxSoftwareVersion = versionAt(r, 32);
    v.v12ConnectorBoxSerialNumber = r.u32(34);
    v.bottomBracketVersion = checkPattern(*v.bottomBracketSerialNumber);
    v.batteryHardwareVersion = v.batteryVersion == ArvionModule::MODULE::VESSA_250X
                                   ? QString::asprintf("%02X %02X", r.u8(20), r.u8(21))
                                   : QString::number(r.u16(20));
    v.torvelInternalState = ArvionModule::stateOf(r.u8(38));
    if (ArvionModule::isAtLeast(*v.torvelSoftwareVersion, 2, 2)) {
        v.remoteDetected = r.bit(39, 0);
        v.batteryDetected = r.bit(39, 1);
        v.v12ConnectorBoxDetected = r.bit(39, 2);
        v.bottomBracketDetected = r.bit(39, 3);
    }
    if (softwareVersion)
        softwareVersion->store(*v.torvelSoftwareVersion);
    store(v);
    return true;
}

ArvionModule::MODULE SystemInfoData::checkPattern(std::int64_t serialNumber)
{
    if (serialNumber == 0)
        return ArvionModule::MODULE::NA;
    const QString digits = QString::number(serialNumber);
    const bool g2 = digits.size() == 10 && digits.at(2) == u'2' && digits.at(3) == u'0'
                    && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return g2 ? ArvionModule::MODULE::BB_BRENNA_G2 : ArvionModule::MODULE::BB_BRENNA;
}

RecordJson::Members SystemInfoData::jsonMembers() const
{
    const Values v = snapshot();
    return RecordJson(RecordJson::Nulls::Written)
        .add("torvel_software_version", v.torvelSoftwareVersion)
        .add("remote_version", v.remoteVersion)
        .add("remote_software_version", v.remoteSoftwareVersion)
        .add("remote_hardware_version", v.remoteHardwareVersion)
        .add("remote_serial_number", v.remoteSerialNumber)
        .add("bottom_bracket_software_version", v.bottomBracketSoftwareVersion)
        .add("bottom_bracket_hardware_version", v.bottomBracketHardwareVersion)
        .add("bottom_bracket_serial_number", v.bottomBracketSerialNumber)
        .add("battery_software_version", v.batterySoftwareVersion)
        .add("battery_hardware_version", v.batteryHardwareVersion)
        .add("battery_serial_number", v.batterySerialNumber)
        .add("v12_connector_box_version", v.v12ConnectorBoxVersion)
        .add("v12_connector_box_software_version", v.v12ConnectorBoxSoftwareVersion)
        .add("v12_connector_box_hardware_version", v.v12ConnectorBoxHardwareVersion)
        .add("v12_connector_box_serial_number", v.v12ConnectorBoxSerialNumber)
        .add("torvel_version", v.torvelVersion)
        .add("bottom_bracket_version", v.bottomBracketVersion)
        .add("battery_version", v.batteryVersion)
        .add("torvel_internal_state", v.torvelInternalState)
        .add("remote_detected", v.remoteDetected)
        .add("battery_detected", v.batteryDetected)
        .add("v12_connector_box_detected", v.v12ConnectorBoxDetected)
        .add("bottom_bracket_detected", v.bottomBracketDetected)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
