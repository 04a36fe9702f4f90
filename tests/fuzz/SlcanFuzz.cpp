// SLCAN lines from an adapter: the strict reader accepts only lines that add up (and then the
// frame prints back to the same line), the lenient reader never reads past the line, and the
// adapter's line splitter survives any byte stream.
// fuzz-links: gantrel_connectivity
#include "connectivity/CANMessage.h"
#include "connectivity/usbtin/USBTin.h"
#include "fuzz/SilentConsole.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using gantrel::connectivity::CANMessage;
    gantrel::fuzz::SilentConsole::install();
    static gantrel::connectivity::usbtin::USBTin adapter(nullptr);

    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const CANMessage lenient(line);
    if (lenient.getLength() > 8)
        __builtin_trap();
    if (const auto frame = CANMessage::fromSlcan(line)) {
        if (frame->getLength() > 8)
            __builtin_trap();
        // A data frame without time stamp reads back as the line it came from (up to case).
        const char letter = line.front();
        const std::size_t plain = (letter == 't' ? 5 : 10) + 2 * frame->getLength();
        if ((letter == 't' || letter == 'T') && line.size() == plain) {
            const std::string printed = frame->toString();
            if (printed.size() != line.size())
                __builtin_trap();
            for (std::size_t i = 0; i < printed.size(); ++i)
                if ((printed[i] | 0x20) != (line[i] | 0x20))
                    __builtin_trap();
        }
    }
    adapter.handleData(std::span<const std::uint8_t>(data, size));
    return 0;
}
