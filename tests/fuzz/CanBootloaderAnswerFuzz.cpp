// Answers of a Quorra CAN bootloader on the motor's response id, of any length and content, fed
// to the client's frame listener and to the readers of the block and boot results.
// fuzz-links: gantrel_quorra
#include "connectivity/CANMessage.h"
#include "quorra/Bootloader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using gantrel::connectivity::CANMessage;
using gantrel::quorra::Bootloader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Bootloader client(*Bootloader::idsOf(gantrel::quorra::DeviceRole::MOTOR));
    const std::span<const std::uint8_t> payload(data, std::min<std::size_t>(size, CANMessage::kMaxDataLength));
    client.receiveCANMessage(CANMessage(0x211, payload));
    (void)Bootloader::blkAddrResCodeOf(payload);
    (void)Bootloader::bootFwResCodeOf(payload);
    return 0;
}
