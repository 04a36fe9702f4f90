// Feeds arbitrary frames of the motor's status, error and range-extender ids to a motor module:
// every frame is decoded and kept or dropped without reading past its end or escaping the handler.
// fuzz-links: gantrel_quorra
#include "connectivity/CANMessage.h"
#include "fuzz/SilentConsole.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraModule.h"
#include "quorra/motor/Motor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using CANID = gantrel::quorra::QorCANMessage::CANID;

constexpr std::array<CANID, 10> kIds{CANID::MotorStatus1,        CANID::MotorStatus2,     CANID::MotorStatus3,
                                     CANID::MotorStatus4,        CANID::MotorDriveStatus, CANID::MotorSpeedSensor,
                                     CANID::MotorRangeExtStatus, CANID::MotorErrFlags1,   CANID::MotorErrFlags2,
                                     CANID::MotorHeartbeat};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Before the module: a module made without a console installs the fallback one, which prints.
    gantrel::fuzz::SilentConsole::install();
    static const auto motor = gantrel::quorra::QuorraModule::create<gantrel::quorra::motor::Motor>();
    if (size < 1)
        return 0;
    const CANID entry = kIds[data[0] % kIds.size()];
    const std::span<const std::uint8_t> payload(data + 1, std::min<std::size_t>(size - 1, 8));
    motor->receiveCANMessage(gantrel::connectivity::CANMessage(gantrel::quorra::QorCANMessage::idOf(entry), payload));
    (void)motor->getMotorStatus1();
    return 0;
}
