// Bytes from the Quorra display's UART-to-CAN bridge: the escaped-frame receiver and the body
// parser take any stream and any single body without reading past them.
// fuzz-links: gantrel_connectivity
#include "connectivity/uart2can/UART2CAN.h"
#include "fuzz/SilentConsole.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    static gantrel::connectivity::uart2can::UART2CAN bridge(nullptr);
    const std::span<const std::uint8_t> bytes(data, size);
    bridge.parseData(bytes);  // as one unescaped body
    bridge.handleData(bytes); // as a stream of escaped frames
    return 0;
}
