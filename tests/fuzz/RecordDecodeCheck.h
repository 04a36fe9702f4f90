#pragma once
// The check every fixed-size record decoder of a module status frame must pass: decode() gives
// a record exactly when the payload is long enough, and the constructor throws ShortDataError
// exactly when it is not; a decoded record renders without reading past the payload.
#include "quorra/QuorraError.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace gantrel::fuzz {

template <typename Record>
void checkRecordDecode(std::span<const std::uint8_t> payload)
{
    const auto record = Record::decode(payload);
    if (record.has_value() != (payload.size() >= Record::PayloadSize))
        std::abort();
    if (record)
        (void)record->toString();
    try {
        Record r(payload);
        (void)r;
        if (payload.size() < Record::PayloadSize)
            std::abort();
    } catch (const gantrel::quorra::ShortDataError &) {
        if (payload.size() >= Record::PayloadSize)
            std::abort();
    }
}

} // namespace gantrel::fuzz
