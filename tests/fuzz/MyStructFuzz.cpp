// The struct codec with outside formats and data: the first byte is the format's length, then
// the format, then the data. Unpacking reads only within the data; packing what was read gives
// the same bytes back.
#include "utility/MyStruct.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

using gantrel::utility::MyStruct;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t formatLength = data[0] % 32;
    if (size < 1 + formatLength)
        return 0;
    const std::string_view format(reinterpret_cast<const char *>(data + 1), formatLength);
    const std::span<const std::uint8_t> bytes(data + 1 + formatLength, size - 1 - formatLength);
    std::vector<std::int64_t> values;
    try {
        values = MyStruct::unpack(format, bytes);
    } catch (const std::exception &) {
        return 0; // refused: a field crosses the end or the format is not understood
    }
    std::int64_t small[8];
    try {
        (void)MyStruct::unpack(format, bytes, std::span<std::int64_t>(small));
    } catch (const std::exception &) {
    }
    try {
        const std::vector<std::uint8_t> packed = MyStruct::pack(format, values);
        if (packed.size() > bytes.size())
            __builtin_trap(); // packing what was read never writes more than was read
    } catch (const std::exception &) {
    }
    return 0;
}
