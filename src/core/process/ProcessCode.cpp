#include "core/process/ProcessCode.h"

#include <unordered_map>

namespace gantrel::core::process {

QString ProcessCodes::name(ProcessCode value)
{
    const std::string_view n = row(value).name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

std::optional<ProcessCode> ProcessCodes::of(std::int32_t code)
{
    // Built once, on first use (thread-safe initialisation of a function-local static).
    static const std::unordered_map<std::int32_t, ProcessCode> byCode = [] {
        std::unordered_map<std::int32_t, ProcessCode> map;
        for (const ProcessCodeRow& r : ProcessCodeTable)
            map.emplace(r.code, r.value);
        return map;
    }();
    const auto it = byCode.find(code);
    if (it == byCode.end())
        return std::nullopt;
    return it->second;
}

} // namespace gantrel::core::process
