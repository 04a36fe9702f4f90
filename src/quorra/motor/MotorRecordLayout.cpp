#include "quorra/motor/MotorRecordLayout.h"

#include "quorra/QuorraError.h"
#include "utility/RecordLayout.h"

#include <string>

namespace gantrel::quorra::motor {

void MotorRecordLayout::unpack(std::string_view record, std::string_view format, std::size_t minLength,
                               std::span<const std::uint8_t> payload, std::span<std::int64_t> out)
{
    if (payload.size() < minLength)
        throw ShortDataError(std::string(record) + ": payload of " + std::to_string(payload.size())
                             + " bytes, the record needs " + std::to_string(minLength));
    utility::RecordLayout::unpackInto(record, format, minLength, payload, out);
}

} // namespace gantrel::quorra::motor
