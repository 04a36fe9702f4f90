#include "arvion/torvel/properties/TorvelProductionData.h"

#include "arvion/torvel/properties/AnswerReader.h"
#include "arvion/torvel/properties/Variants.h"

namespace gantrel::arvion::torvel::properties {

bool TorvelProductionData::decode(std::span<const std::uint8_t> payload)
{
    const AnswerReader r(payload);
    if (!r.fits(kPayloadSize))
        return false;
    Values v;
    v.torvelVersion = Variants::torvel(r.u8(kVariantOffset));
    v.torvelSerialNumber = r.u32(0);
    v.motorSerialNumber = r.u32(4);
    v.controlBoardSerialNumber = r.u32(8);
    v.powerBoardSerialNumber = r.u32(12);
    v.controlBoardVersion = r.u16(16);
    v.powerBoardVersion = r.u16(18);
    v.connectorBoardVersion = r.u16(20);
    v.productionYear = r.u8(22);
    v.productionMonth = r.u8(23);
    v.productionDay = r.u8(24);
    v.productionHour = r.u8(25);
    v.productionMinute = r.u8(26);
    v.productionFacility = r.u8(27);
    store(v);
    return true;
}

RecordJson::Members TorvelProductionData::jsonMembers() const
{
    const Values v = snapshot();
    return RecordJson(RecordJson::Nulls::LeftOut)
        .add("torvel_version", v.torvelVersion)
        .add("torvel_serial_number", v.torvelSerialNumber)
        .add("motor_serial_number", v.motorSerialNumber)
        .add("control_board_serial_number", v.controlBoardSerialNumber)
        .add("power_board_serial_number", v.powerBoardSerialNumber)
        .add("control_board_version", v.controlBoardVersion)
        .add("power_board_version", v.powerBoardVersion)
        .add("connector_board_version", v.connectorBoardVersion)
        .add("production_year", v.productionYear)
        .add("production_month", v.productionMonth)
        .add("production_day", v.productionDay)
        .add("production_hour", v.productionHour)
        .add("production_minute", v.productionMinute)
        .add("production_facility", v.productionFacility)
        .take();
}

} // namespace gantrel::arvion::torvel::properties
