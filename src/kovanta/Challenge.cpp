#include "kovanta/Challenge.h"

#include "utility/CRC.h"

#include <algorithm>

namespace gantrel::kovanta {

std::optional<Challenge> Challenge::from(std::span<const std::uint8_t> data, std::int64_t timestamp,
                                         const Challenge *previous) noexcept
{
    if (data.size() != FrameLength)
        return std::nullopt;
    const auto nonce = data.first<KovantaKeys::ChallengeLength>();
    const std::uint32_t expected = static_cast<std::uint32_t>(data[12]) | static_cast<std::uint32_t>(data[13]) << 8
                                   | static_cast<std::uint32_t>(data[14]) << 16
                                   | static_cast<std::uint32_t>(data[15]) << 24;
    if (utility::CRC::crc32(nonce) != expected)
        return std::nullopt;
    Nonce current{};
    std::copy(nonce.begin(), nonce.end(), current.begin());
    return Challenge(current, previous ? previous->current() : std::nullopt, timestamp);
}

} // namespace gantrel::kovanta
