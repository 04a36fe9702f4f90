#pragma once
// Builds the 8-byte payload of one motor-controller command: the code in byte 0, then the
// already encoded bytes of its values from byte valueOffset + 1 on, in the command's value
// order; a value without bytes is left out and takes no room. Holds its bytes inline, so
// building never allocates.
#include "kovanta/nxp/CommandValue.h"
#include "kovanta/nxp/MotorCommand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gantrel::kovanta::nxp {

class CommandPayloadBuilder
{
public:
    static constexpr std::size_t PayloadSize = 8;
    using Payload = std::array<std::uint8_t, PayloadSize>;

    // No encoded values yet.
    explicit CommandPayloadBuilder(MotorCommand command) noexcept : m_command(command) {}

    MotorCommand getCommand() const noexcept { return m_command; }

    // Sets (empty bytes: clears) the encoded bytes of one of the command's values, found by
    // the descriptor's identity. A descriptor of another command raises std::invalid_argument;
    // more bytes than a payload has room for raise std::out_of_range. Either way nothing
    // changes.
    void setEncodedValue(const CommandValue &value, std::span<const std::uint8_t> bytes);
    // The bytes set for the value; empty when none are set (or for a foreign descriptor).
    std::span<const std::uint8_t> getEncodedValue(const CommandValue &value) const noexcept;

    // The payload. Values that do not fit into bytes valueOffset + 1 to 7 raise
    // std::out_of_range and give no payload.
    Payload build() const;

private:
    struct Encoded
    {
        std::array<std::uint8_t, PayloadSize - 1> bytes{};
        std::uint8_t size = 0;
    };
    // Position of the descriptor in the command's values, or -1.
    int indexOf(const CommandValue &value) const noexcept;

    MotorCommand m_command;
    std::array<Encoded, MotorCommandTable::MaxValues> m_encoded{};
};

} // namespace gantrel::kovanta::nxp
