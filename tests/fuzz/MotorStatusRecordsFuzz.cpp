// Feeds arbitrary frame payloads to every motor status decoder: short payloads must be refused
// with ShortDataError, anything else must decode and render without reading past the end.
// fuzz-links: gantrel_quorra
#include "quorra/QuorraError.h"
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

namespace {

template <typename Record>
void decode(std::span<const std::uint8_t> payload)
{
    const auto record = Record::decode(payload);
    if (record.has_value() != (payload.size() >= Record::PayloadSize))
        std::abort();
    if (record)
        (void)record->toString();
    try {
        Record r(payload);
        (void)r;
        if (payload.size() < Record::PayloadSize)
            std::abort();
    } catch (const gantrel::quorra::ShortDataError &) {
        if (payload.size() >= Record::PayloadSize)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    decode<motor::MotorStatus1>(payload);
    decode<motor::MotorStatus2>(payload);
    decode<motor::MotorStatus3>(payload);
    decode<motor::MotorStatus4>(payload);
    decode<motor::MotorDriveStatus>(payload);
    decode<motor::MotorSpeedSensor>(payload);
    // The first byte (when any) doubles as the firmware-version selector.
    const std::int64_t firmware = size > 0 && (data[0] & 1) ? 0x02038000 : 0x02028000;
    const auto ext = motor::MotorRangeExtStatus::decode(payload, firmware);
    if (ext.has_value() != (size >= motor::MotorRangeExtStatus::PayloadSize))
        std::abort();
    return 0;
}
