#pragma once
// The check every Kovanta frame record must pass: construction yields a record exactly when the
// payload holds the layout, throws std::out_of_range exactly when it does not, and a record's
// getters all read without touching bytes beyond the payload.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace gantrel::fuzz {

template <typename Record>
void checkKovantaRecord(std::span<const std::uint8_t> payload)
{
    try {
        const Record record(payload);
        if (payload.size() < Record::PayloadSize)
            std::abort();
        if constexpr (requires { Record::getters(); }) {
            for (const auto &getter : Record::getters())
                (void)getter.get(record);
        }
    } catch (const std::out_of_range &) {
        if (payload.size() >= Record::PayloadSize)
            std::abort();
    }
}

} // namespace gantrel::fuzz
