#pragma once
// A test module that has reported one heart-beat: its type, firmware number and status, and a
// connection state chosen by the test (application, bootloader or test mode when bound to a
// connected loopback interface; disconnected when unbound).
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/TestQuorraModule.h"

#include "quorra/DeviceStatus.h"
#include "quorra/HeartBeat.h"
#include "quorra/ModuleType.h"

#include <cstdint>
#include <memory>

namespace gantrel::test::quorra {

struct ModuleReport
{
    gantrel::quorra::ModuleType type = gantrel::quorra::ModuleType::NA;
    std::uint32_t firmware = 0;
    gantrel::quorra::DeviceStatus status = gantrel::quorra::DeviceStatus::NORMAL;
    bool bootloaderFlag = false; // bit 7 of the status byte: the module runs its bootloader
    bool connected = true;
};

// The module of the report, bound to canIf when connected. FCT_TEST_MODE gives TEST_CONNECTED,
// the bootloader flag BL_CONNECTED, anything else APP_CONNECTED.
inline std::shared_ptr<TestQuorraModule> reportingModule(const ModuleReport &report,
                                                         const std::shared_ptr<LoopbackCANif> &canIf)
{
    using namespace gantrel::quorra;
    auto module = QuorraModule::create<TestQuorraModule>(ModuleTypes::role(report.type),
                                                         QorCANMessage::CANID::MotorHeartbeat);
    if (report.connected)
        module->setCANIf(canIf);
    const int statusValue = static_cast<int>(report.status) - 1; // NA has no value of its own
    const std::uint8_t statusByte =
        static_cast<std::uint8_t>((report.bootloaderFlag ? 0x80 : 0) | (statusValue < 0 ? 0x7F : statusValue));
    const std::uint8_t payload[HeartBeat::PayloadSize] = {static_cast<std::uint8_t>(report.firmware),
                                                          static_cast<std::uint8_t>(report.firmware >> 8),
                                                          static_cast<std::uint8_t>(report.firmware >> 16),
                                                          static_cast<std::uint8_t>(report.firmware >> 24),
                                                          1,
                                                          static_cast<std::uint8_t>(ModuleTypes::code(report.type)),
                                                          statusByte};
    module->handleHeartBeat(HeartBeat(std::span<const std::uint8_t>(payload)));
    return module;
}

} // namespace gantrel::test::quorra
