// SocketCAN's receive path: any record read from a raw CAN socket (a can_frame, a canfd_frame,
// or a record of any other size) becomes a message or is refused, without reading past it; a
// message taken is written back in the kernel's layout and reads back with the same id and bytes.
// fuzz-links: gantrel_connectivity
#include "SilentConsole.h"

#include "connectivity/CanConfig.h"
#include "connectivity/socketcan/LinuxSocketCan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using gantrel::connectivity::CanConfig;
using gantrel::connectivity::socketcan::LinuxSocketCan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const auto message = LinuxSocketCan::toMessage(data, size);
    if (!message)
        return 0;
    if (message->getData().size() > 64)
        std::abort();
    for (const CanConfig config : {CanConfig::CLASSIC, CanConfig::FD}) {
        const auto raw = LinuxSocketCan::toRawFrame(*message, config);
        if (!raw)
            continue;
        if (raw->size > raw->bytes.size())
            std::abort();
        const auto again = LinuxSocketCan::toMessage(raw->bytes.data(), raw->size);
        // An FD length between two DLC steps may come back padded: the bytes taken stay first.
        if (!again || again->getId() != message->getId() || again->getData().size() < message->getData().size()
            || !std::equal(message->getData().begin(), message->getData().end(), again->getData().begin()))
            std::abort();
    }
    return 0;
}
