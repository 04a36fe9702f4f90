#include "quorra/FirmwareArticle.h"

#include "quorra/QuorraModule.h"

#include <unordered_map>
#include <utility>

namespace gantrel::quorra {

namespace {

using M = ModuleType;
using F = FirmwareType;
using A = FirmwareArticle;

constexpr std::array<A::Row, A::Count> Rows{{
    {A::MOTOR_G4_BL, "MOTOR_G4_BL", 212001, M::MOTOR_G4, F::BOOTLOADER},
    {A::MOTOR_G4_APP, "MOTOR_G4_APP", 212002, M::MOTOR_G4, F::APP},
    {A::MOTOR_F4_BL, "MOTOR_F4_BL", 212003, M::MOTOR_F4, F::BOOTLOADER},
    {A::MOTOR_F4_APP, "MOTOR_F4_APP", 212004, M::MOTOR_F4, F::APP},
    {A::MOTOR_G4_BL_UPDATER, "MOTOR_G4_BL_UPDATER", 212005, M::MOTOR_G4, F::BOOTLOADER_UPDATER},
    {A::MOTOR_F4_BL_UPDATER, "MOTOR_F4_BL_UPDATER", 212006, M::MOTOR_F4, F::BOOTLOADER_UPDATER},
    {A::TS_BL, "TS_BL", 222001, M::TORQUE_SENSOR, F::BOOTLOADER},
    {A::TS_APP, "TS_APP", 222002, M::TORQUE_SENSOR, F::APP},
    {A::VESSA430_S_BL, "VESSA430_S_BL", 252001, M::VESSA430_S, F::BOOTLOADER},
    {A::VESSA430_S_APP, "VESSA430_S_APP", 252002, M::VESSA430_S, F::APP},
    {A::VESSA480_C_BL, "VESSA480_C_BL", 252003, M::VESSA480_C, F::BOOTLOADER},
    {A::VESSA480_C_APP, "VESSA480_C_APP", 252004, M::VESSA480_C, F::APP},
    {A::VESSA480_P_BL, "VESSA480_P_BL", 252005, M::VESSA480_P, F::BOOTLOADER},
    {A::VESSA480_P_APP, "VESSA480_P_APP", 252006, M::VESSA480_P, F::APP},
    {A::VR210_C_BL, "VR210_C_BL", 252007, M::VESSA_RE_240_P, F::BOOTLOADER},
    {A::VR210_C_APP, "VR210_C_APP", 252008, M::VESSA_RE_240_P, F::APP},
    {A::GLIMRAHUB_BL, "GLIMRAHUB_BL", 232001, M::GLIMRA_HUB, F::BOOTLOADER},
    {A::GLIMRAHUB_APP, "GLIMRAHUB_APP", 232002, M::GLIMRA_HUB, F::APP},
    {A::HRTHUB_BL, "HRTHUB_BL", 232201, M::HARTH_HUB, F::BOOTLOADER},
    {A::HRTHUB_APP, "HRTHUB_APP", 232202, M::HARTH_HUB, F::APP},
}};

constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (static_cast<std::size_t>(Rows[i].value) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "every row sits at its constant's position");

template <std::size_t... I>
constexpr std::array<A, sizeof...(I)> makeValues(std::index_sequence<I...>)
{
    return {{Rows[I].value...}};
}
constexpr std::array<A, A::Count> Values = makeValues(std::make_index_sequence<A::Count>());

// The number index: filled once, in declaration order, on first use; read-only afterwards.
const std::unordered_map<std::int32_t, A> &numberIndex()
{
    static const std::unordered_map<std::int32_t, A> index = [] {
        std::unordered_map<std::int32_t, A> map;
        for (const A::Row &row : Rows)
            map.emplace(row.articleNumber, row.value);
        return map;
    }();
    return index;
}

} // namespace

std::span<const FirmwareArticle::Row> FirmwareArticle::table()
{
    return Rows;
}

std::span<const FirmwareArticle> FirmwareArticle::values()
{
    return Values;
}

QString FirmwareArticle::name() const
{
    const std::string_view n = row().name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

std::optional<FirmwareArticle> FirmwareArticle::of(std::int32_t articleNumber)
{
    const auto &index = numberIndex();
    const auto it = index.find(articleNumber);
    if (it == index.end())
        return std::nullopt;
    return it->second;
}

std::optional<FirmwareArticle> FirmwareArticle::of(ModuleType moduleType, FirmwareType firmwareType)
{
    for (const Row &row : Rows)
        if (row.moduleType == moduleType && row.firmwareType == firmwareType)
            return row.value;
    return std::nullopt;
}

std::optional<FirmwareType> FirmwareArticle::from(const QuorraModule &module)
{
    if (!module.isConnected())
        return std::nullopt;
    const auto status = module.getDeviceStatus();
    if (status == DeviceStatus::BL_UPDATER)
        return FirmwareType::BOOTLOADER_UPDATER;
    if (status == DeviceStatus::IN_BOOTLOADER_MODE)
        return FirmwareType::BOOTLOADER;
    return FirmwareType::APP;
}

} // namespace gantrel::quorra
