// Bytes from the display's DFU bootloader as the serial device delivers them: the first byte
// decides where the input is cut into chunks, so frames and escape pairs also cross chunk
// boundaries; overlong frames, stray escapes and empty frames come as they fall.
// fuzz-links: gantrel_quorra
#include "quorra/display/NordicBootloader.h"

#include <cstddef>
#include <cstdint>
#include <span>

using gantrel::quorra::display::NordicBootloader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static NordicBootloader client(nullptr);
    if (size == 0)
        return 0;
    const std::size_t step = 1 + data[0];
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    for (std::size_t at = 0; at < input.size(); at += step)
        client.handleData(input.subspan(at, std::min(step, input.size() - at)));
    // Whatever came, the decoder starts the next frame clean.
    client.slipDecode(std::span<const std::uint8_t>(NordicBootloader::slipEncode(std::span<const std::uint8_t>())));
    return 0;
}
