#pragma once
// The value bytes of a parameter answer (the bytes behind its 4-byte header) that decoding
// gets, bounded by the definition's length and by the bytes that actually arrived.
#include "kovanta/Param.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <span>

namespace gantrel::kovanta::parameters {

class AnswerBytes
{
public:
    AnswerBytes() = delete;

    // For a read: as many bytes as the answer's length field states, at most the definition's
    // length and never more than arrived. May be fewer than the definition's length.
    static QByteArray forRead(const Param &definition, std::size_t lengthField, std::span<const std::uint8_t> valueBytes);
    // For an execution: exactly the definition's length, the answer's bytes (as for a read)
    // filled up with zero bytes behind them.
    static QByteArray forExecution(const Param &definition, std::size_t lengthField,
                                   std::span<const std::uint8_t> valueBytes);
};

} // namespace gantrel::kovanta::parameters
