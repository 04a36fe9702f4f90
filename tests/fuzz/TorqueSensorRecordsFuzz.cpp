// Feeds arbitrary payloads to the torque sensor's frame decoders and to the decoding of command
// answers into parameter-set values: never fails, short payloads give no record, every status
// flag code has six digits, and a hardware id is only accepted in its pattern.
// fuzz-links: gantrel_quorra
#include "quorra/torquesensor/RawCadence.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueCadence.h"
#include "utility/MyStruct.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace ts = gantrel::quorra::torquesensor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> payload(data, size);
    if (ts::TorqueCadence::decode(payload, 0).has_value() != (size >= 4))
        std::abort();
    if (ts::RawCadence::decode(payload).has_value() != (size >= 4))
        std::abort();
    const auto status = ts::TSStatus::decode(payload, gantrel::quorra::ModuleType::TORQUE_SENSOR);
    if (status.has_value() != (size >= 2))
        std::abort();
    if (status) {
        if (status->getStatusFlags().size() > ts::TSErrorFlags::Count)
            std::abort();
        for (const auto &entry : status->getStatusFlags())
            if (entry.first.size() != 6)
                std::abort();
    }

    // A command answer: byte 0 picks an item, the rest is its data as a read decodes it.
    if (size < 1)
        return 0;
    using Item = ts::TSParametersMS::TSParCmdReq;
    const Item &item = Item::of(static_cast<std::int8_t>(data[0]));
    const auto rest = payload.subspan(1);
    if (item.valueMask().empty() || rest.size() < item.valueLength())
        return 0;
    const auto values = gantrel::utility::MyStruct::unpack("<" + std::string(item.valueMask()), rest);
    if (values.empty())
        std::abort();
    for (std::size_t f = 0; f < ts::TSParametersMS::FieldCount; ++f) {
        const auto field = static_cast<ts::TSParametersMS::Field>(f);
        if (ts::TSParametersMS::itemOf(field) == &item)
            (void)ts::TSParametersMS::fromWire(field, values.front());
    }
    if (values.size() == 4) {
        const QString text = ts::TSParametersMS::hardwareIdText(values, values);
        if (ts::TSParametersMS::isValidHardwareId(text) && text.size() != 8)
            std::abort();
    }
    return 0;
}
