// Feeds any frame to every kind of Quorra module: motor, torque sensor, battery, range extender,
// display, gear sensor and IoT module. The first byte picks the module, the second the frame's id
// (one of the bus's known ids, or with its top bit set a raw 11-bit id from the next byte), the
// rest is the payload (up to 64 bytes, so over-long frames arrive too). Every frame must be taken
// or dropped without reading past its end or escaping the module's handler.
// fuzz-links: gantrel_quorra
#include "SilentConsole.h"

#include "connectivity/CANMessage.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraModule.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

namespace q = gantrel::quorra;

std::array<std::shared_ptr<q::QuorraModule>, 7> &modules()
{
    static std::array<std::shared_ptr<q::QuorraModule>, 7> all{
        q::QuorraModule::create<q::motor::Motor>(),     q::QuorraModule::create<q::torquesensor::TorqueSensor>(),
        q::QuorraModule::create<q::battery::Battery>(), q::QuorraModule::create<q::rangeextender::RangeExtender>(),
        q::QuorraModule::create<q::display::Display>(), q::QuorraModule::create<q::gearsensor::GearSensor>(),
        q::QuorraModule::create<q::iot::IoTDevice>(),
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    if (size < 2)
        return 0;
    auto &module = modules()[data[0] % modules().size()];
    const auto table = q::QorCANMessage::canIdTable();
    std::size_t at = 2;
    std::int32_t id = 0;
    if (data[1] & 0x80) {
        if (size < 3)
            return 0;
        id = ((data[1] & 0x07) << 8) | data[2];
        at = 3;
    } else {
        id = table[data[1] % table.size()].id;
    }
    const std::span<const std::uint8_t> payload(data + at, std::min<std::size_t>(size - at, 64));
    module->receiveCANMessage(gantrel::connectivity::CANMessage(id, payload));
    return 0;
}
