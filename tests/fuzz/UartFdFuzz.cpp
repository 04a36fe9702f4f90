// Bytes from the Kovanta dongle's UART-to-CAN-FD bridge: the escaped-frame receiver, the CRC
// check and the body parser take any stream and any single body without reading past them.
// fuzz-links: gantrel_connectivity
#include "connectivity/uart2canfd/UART2CANFD.h"
#include "utility/OutputConsole.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

class SilentConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString&) override {}
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using gantrel::connectivity::uart2canfd::UART2CANFD;
    static const bool quiet = [] {
        gantrel::utility::OutputConsole::init(std::make_shared<SilentConsole>());
        return true;
    }();
    (void)quiet;
    static UART2CANFD bridge(nullptr);
    const std::span<const std::uint8_t> bytes(data, size);
    (void)UART2CANFD::verifyCRC(bytes);
    bridge.parseData(bytes);
    bridge.handleData(bytes);
    return 0;
}
