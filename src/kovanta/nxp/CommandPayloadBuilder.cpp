#include "kovanta/nxp/CommandPayloadBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace gantrel::kovanta::nxp {

int CommandPayloadBuilder::indexOf(const CommandValue &value) const noexcept
{
    const auto values = getValues(m_command);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == &value)
            return static_cast<int>(i);
    return -1;
}

void CommandPayloadBuilder::setEncodedValue(const CommandValue &value, std::span<const std::uint8_t> bytes)
{
    const int i = indexOf(value);
    if (i < 0)
        throw std::invalid_argument("The value \"" + value.getLabel().toStdString() + "\" is not one of "
                                    + toString(m_command).toStdString() + "'s values");
    auto &slot = m_encoded[static_cast<std::size_t>(i)];
    if (bytes.size() > slot.bytes.size())
        throw std::out_of_range(std::to_string(bytes.size()) + " bytes do not fit into a motor command payload");
    slot.bytes.fill(0);
    std::copy(bytes.begin(), bytes.end(), slot.bytes.begin());
    slot.size = static_cast<std::uint8_t>(bytes.size());
}

std::span<const std::uint8_t> CommandPayloadBuilder::getEncodedValue(const CommandValue &value) const noexcept
{
    const int i = indexOf(value);
    if (i < 0)
        return {};
    const auto &slot = m_encoded[static_cast<std::size_t>(i)];
    return {slot.bytes.data(), slot.size};
}

CommandPayloadBuilder::Payload CommandPayloadBuilder::build() const
{
    Payload out{};
    const auto &row = MotorCommandTable::row(m_command);
    out[0] = static_cast<std::uint8_t>(row.code & 0xFF);
    std::size_t pos = static_cast<std::size_t>(row.valueOffset) + 1;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
        const auto &slot = m_encoded[i];
        if (slot.size == 0)
            continue;
        if (pos + slot.size > PayloadSize)
            throw std::out_of_range("The values of " + toString(m_command).toStdString()
                                    + " do not fit into its 8-byte payload");
        std::copy_n(slot.bytes.begin(), slot.size, out.begin() + static_cast<std::ptrdiff_t>(pos));
        pos += slot.size;
    }
    return out;
}

} // namespace gantrel::kovanta::nxp
