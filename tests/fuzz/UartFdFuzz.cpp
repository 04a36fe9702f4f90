// Bytes from the Kovanta dongle's UART-to-CAN-FD bridge: the escaped-frame receiver, the CRC
// check and the body parser take any stream and any single body without reading past them.
// fuzz-links: gantrel_connectivity
#include "connectivity/uart2canfd/UART2CANFD.h"
#include "fuzz/SilentConsole.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using gantrel::connectivity::uart2canfd::UART2CANFD;
    gantrel::fuzz::SilentConsole::install();
    static UART2CANFD bridge(nullptr);
    const std::span<const std::uint8_t> bytes(data, size);
    (void)UART2CANFD::verifyCRC(bytes);
    bridge.parseData(bytes);
    bridge.handleData(bytes);
    return 0;
}
