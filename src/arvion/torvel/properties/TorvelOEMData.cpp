#include "arvion/torvel/properties/TorvelOEMData.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/AnswerReader.h"

namespace gantrel::arvion::torvel::properties {

QString TorvelOEMData::bikeSerialText(const QByteArray& twelveBytes)
{
    const auto unpacked = ArvionModule::bike_serial_number_process_to_show(twelveBytes);
    return ArvionModule::formatAsciiToString(unpacked.value_or(twelveBytes));
}

bool TorvelOEMData::decode(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    QByteArray serial(12, '\0');
    for (int i = 0; i < 4; ++i)
        serial[i] = static_cast<char>(payload[4 + static_cast<std::size_t>(i)]);
    for (int i = 0; i < 8; ++i)
        serial[4 + i] = static_cast<char>(payload[29 + static_cast<std::size_t>(i)]);
    Values v;
    v.oemSerialNumber = r.u32(0);
    v.bikeSerialNumber = bikeSerialText(serial);
    v.bottomBracketSerialNumber = r.u32(8);
    v.remoteSerialNumber = r.u32(12);
    v.lockerSerialNumber = r.u32(16);
    v.bikeAssemblyYear = r.u8(20);
    v.bikeAssemblyMonth = r.u8(21);
    v.bikeAssemblyDay = r.u8(22);
    v.bikeAssemblyHour = r.u8(23);
    v.bikeAssemblyMinute = r.u8(24);
    v.bikeAssemblyFacility = r.u32(25);
    store(v);
    return true;
}

RecordJson::Members TorvelOEMData::jsonMembers() const
{
    const Values v = snapshot();
    return RecordJson(RecordJson::Nulls::LeftOut)
        .add("oem_serial_number", v.oemSerialNumber)
        .add("bike_serial_number", v.bikeSerialNumber)
        .add("bottom_bracket_serial_number", v.bottomBracketSerialNumber)
        .add("remote_serial_number", v.remoteSerialNumber)
        .add("locker_serial_number", v.lockerSerialNumber)
        .add("bike_assembly_year", v.bikeAssemblyYear)
        .add("bike_assembly_month", v.bikeAssemblyMonth)
        .add("bike_assembly_day", v.bikeAssemblyDay)
        .add("bike_assembly_hour", v.bikeAssemblyHour)
        .add("bike_assembly_minute", v.bikeAssemblyMinute)
        .add("bike_assembly_facility", v.bikeAssemblyFacility)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
