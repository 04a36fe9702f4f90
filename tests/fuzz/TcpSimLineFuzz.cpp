// Lines from a TCP CAN simulator client: decoded or refused, never more than 64 data bytes,
// and a decoded frame encodes to a line that decodes to the same frame.
// fuzz-links: gantrel_connectivity
#include "connectivity/tcp/CANBroadcastServer.h"
#include "fuzz/SilentConsole.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using gantrel::connectivity::tcp::CANBroadcastServer;
    gantrel::fuzz::SilentConsole::install();
    if (size > CANBroadcastServer::kMaxClientLine)
        return 0; // the server drops longer lines before decoding
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    (void)CANBroadcastServer::hexStringToByteArray(line);
    const auto frame = CANBroadcastServer::decodeCanMessage(line);
    if (!frame)
        return 0;
    if (frame->getLength() > gantrel::connectivity::CANMessage::kMaxDataLength)
        __builtin_trap();
    const auto again = CANBroadcastServer::decodeCanMessage(CANBroadcastServer::encodeCanMessage(*frame));
    if (!again || again->getId() != frame->getId()
        || !std::equal(again->getData().begin(), again->getData().end(), frame->getData().begin(), frame->getData().end()))
        __builtin_trap();
    return 0;
}
