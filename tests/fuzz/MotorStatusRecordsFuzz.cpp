// Feeds arbitrary frame payloads to every motor status decoder: short payloads must be refused
// with ShortDataError, anything else must decode and render without reading past the end.
// fuzz-links: gantrel_quorra
#include "fuzz/RecordDecodeCheck.h"
#include "quorra/motor/MotorDriveStatus.h"
#include "quorra/motor/MotorRangeExtStatus.h"
#include "quorra/motor/MotorSpeedSensor.h"
#include "quorra/motor/MotorStatus1.h"
#include "quorra/motor/MotorStatus2.h"
#include "quorra/motor/MotorStatus3.h"
#include "quorra/motor/MotorStatus4.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace motor = gantrel::quorra::motor;

using gantrel::fuzz::checkRecordDecode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    checkRecordDecode<motor::MotorStatus1>(payload);
    checkRecordDecode<motor::MotorStatus2>(payload);
    checkRecordDecode<motor::MotorStatus3>(payload);
    checkRecordDecode<motor::MotorStatus4>(payload);
    checkRecordDecode<motor::MotorDriveStatus>(payload);
    checkRecordDecode<motor::MotorSpeedSensor>(payload);
    // The first byte (when any) doubles as the firmware-version selector.
    const std::int64_t firmware = size > 0 && (data[0] & 1) ? 0x02038000 : 0x02028000;
    const auto ext = motor::MotorRangeExtStatus::decode(payload, firmware);
    if (ext.has_value() != (size >= motor::MotorRangeExtStatus::PayloadSize))
        std::abort();
    return 0;
}
