// Motor-controller command payloads from arbitrary command codes and encoded value bytes: the
// builder refuses what does not fit (at setting or at building) and otherwise gives the code,
// zeros up to the value offset, the set values back to back in the command's order and zeros.
// Input: command code, then (value index, length, bytes) groups.
// fuzz-links: gantrel_kovanta
#include "kovanta/nxp/CommandPayloadBuilder.h"
#include "kovanta/nxp/MotorCommand.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

using namespace gantrel::kovanta::nxp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto command = MotorCommandTable::of(data[0]);
    if (command.has_value() != (data[0] < MotorCommandTable::Count))
        std::abort();
    if (!command)
        return 0;
    const auto values = getValues(*command);
    CommandPayloadBuilder builder(*command);
    std::array<std::vector<std::uint8_t>, MotorCommandTable::MaxValues> expected{};

    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t index = data[at];
        const std::size_t length = data[at + 1];
        at += 2;
        const std::span<const std::uint8_t> bytes(data + at, std::min<std::size_t>(length, size - at));
        at += bytes.size();
        if (values.empty())
            continue;
        const CommandValue &value = *values[index % values.size()];
        try {
            builder.setEncodedValue(value, bytes);
            if (bytes.size() > CommandPayloadBuilder::PayloadSize - 1)
                std::abort();
            expected[index % values.size()].assign(bytes.begin(), bytes.end());
        } catch (const std::out_of_range &) {
            if (bytes.size() <= CommandPayloadBuilder::PayloadSize - 1)
                std::abort();
        }
        const auto stored = builder.getEncodedValue(value);
        const auto &want = expected[index % values.size()];
        if (stored.size() != want.size() || !std::equal(stored.begin(), stored.end(), want.begin()))
            std::abort();
    }

    std::array<std::uint8_t, CommandPayloadBuilder::PayloadSize> want{};
    want[0] = static_cast<std::uint8_t>(getCode(*command));
    std::size_t pos = static_cast<std::size_t>(getValueOffset(*command)) + 1;
    bool fits = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (const auto b : expected[i]) {
            if (pos >= want.size()) {
                fits = false;
                break;
            }
            want[pos++] = b;
        }
    }
    try {
        const auto payload = builder.build();
        if (!fits || payload != want)
            std::abort();
    } catch (const std::out_of_range &) {
        if (fits)
            std::abort();
    }
    return 0;
}
