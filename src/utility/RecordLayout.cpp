#include "utility/RecordLayout.h"

#include "utility/MyStruct.h"

#include <stdexcept>
#include <string>

namespace gantrel::utility {

void RecordLayout::unpackInto(std::string_view record, std::string_view format, std::size_t minLength,
                              std::span<const std::uint8_t> payload, std::span<std::int64_t> out)
{
    if (payload.size() < minLength)
        throw std::out_of_range(std::string(record) + ": payload of " + std::to_string(payload.size())
                                + " bytes, the record needs " + std::to_string(minLength));
    MyStruct::unpack(format, payload.first(minLength), out);
}

} // namespace gantrel::utility
