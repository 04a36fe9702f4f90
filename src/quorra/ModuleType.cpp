#include "quorra/ModuleType.h"

#include "quorra/QuorraError.h"

namespace gantrel::quorra {

namespace {
// Every row sits at its value's position, so row() can index the table.
constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < ModuleTypeTable.size(); ++i)
        if (static_cast<std::size_t>(ModuleTypeTable[i].value) != i)
            return false;
    return true;
}
static_assert(rowsInOrder());

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

std::span<const ModuleTypeRow> ModuleTypes::tableRows()
{
    return ModuleTypeTable;
}

ModuleType ModuleTypes::valueOf(int code)
{
    for (const ModuleTypeRow &r : ModuleTypeTable)
        if (r.code == code)
            return r.value;
    return ModuleType::NA;
}

QString ModuleTypes::toString(ModuleType type)
{
    return latin1(row(type).displayName);
}

std::uint64_t ModuleTypes::getAppFlashAddress(ModuleType type)
{
    const auto &address = row(type).appFlashAddress;
    if (!address)
        throw InvalidArgumentError("Not supported firmware type for this device");
    return *address;
}

std::uint64_t ModuleTypes::getBlFlashAddress(ModuleType type)
{
    const auto &address = row(type).blFlashAddress;
    if (!address)
        throw InvalidArgumentError("Not supported firmware type for this device");
    return *address;
}

} // namespace gantrel::quorra
