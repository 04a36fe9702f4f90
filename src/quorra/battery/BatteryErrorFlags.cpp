#include "quorra/battery/BatteryErrorFlags.h"

#include "quorra/ErrorFlagBits.h"

#include <array>

namespace gantrel::quorra::battery {

namespace {

using F = BatteryErrorFlags;
using S = EventSeverity;

// Constant-initialised (ready before any code runs); positions and ids are checked by the tests.
constinit const std::array<BatteryErrorFlagRow, BatteryErrorFlagTable::Count> kTable{{
    {F::LOWACCUVOLTAGE, "LOWACCUVOLTAGE", S::ERROR, 1},
    {F::HIGHACCUVOLTAGE, "HIGHACCUVOLTAGE", S::ERROR, 2},
    {F::DISCHARGEOVERCURRENT, "DISCHARGEOVERCURRENT", S::ERROR, 3},
    {F::CHARGEOVERCURRENT, "CHARGEOVERCURRENT", S::ERROR, 4},
    {F::DISCHARGESHORTCIRCUIT, "DISCHARGESHORTCIRCUIT", S::ERROR, 5},
    {F::PREDISCHARGEOVERVOLTAGE, "PREDISCHARGEOVERVOLTAGE", S::ERROR, 6},
    {F::PREDISCHARGESHORTCIRCUIT, "PREDISCHARGESHORTCIRCUIT", S::ERROR, 7},
    {F::PREDISCHARGEMINVOLTAGE, "PREDISCHARGEMINVOLTAGE", S::ERROR, 8},
    {F::DISCHARGECELLHIGHTEMP, "DISCHARGECELLHIGHTEMP", S::ERROR, 9},
    {F::CHARGECELLHIGHTEMP, "CHARGECELLHIGHTEMP", S::ERROR, 10},
    {F::DISCHARGECELLLOWTEMP, "DISCHARGECELLLOWTEMP", S::ERROR, 11},
    {F::CHARGECELLLOWTEMP, "CHARGECELLLOWTEMP", S::WARNING, 12},
    {F::MFETHIGHTEMP, "MFETHIGHTEMP", S::WARNING, 13},
    {F::BOARDHIGHTEMP, "BOARDHIGHTEMP", S::WARNING, 14},
    {F::PS12VUNDERVOLTAGE, "PS12VUNDERVOLTAGE", S::ERROR, 15},
    {F::LOWCELLVOLTAGE, "LOWCELLVOLTAGE", S::ERROR, 16},
    {F::HIGHCELLVOLTAGE, "HIGHCELLVOLTAGE", S::ERROR, 17},
    {F::HUMIDITY, "HUMIDITY", S::WARNING, 18},
    {F::SENSORMALFUNCTION, "SENSORMALFUNCTION", S::ERROR, 19},
    {F::BQ76940, "BQ76940", S::ERROR, 20},
    {F::FLASH, "FLASH", S::ERROR, 21},
    {F::DEFECTEDCELL, "DEFECTEDCELL", S::ERROR, 22},
    {F::DEFECTEDMFETS, "DEFECTEDMFETS", S::ERROR, 23},
    {F::LOCKED, "LOCKED", S::INFO, 24},
}};

} // namespace

std::span<const BatteryErrorFlagRow> BatteryErrorFlagTable::table()
{
    return kTable;
}

const BatteryErrorFlagRow &BatteryErrorFlagTable::row(BatteryErrorFlags flag)
{
    return kTable[static_cast<std::size_t>(flag) % kTable.size()];
}

std::optional<BatteryErrorFlags> BatteryErrorFlagTable::of(std::int32_t id)
{
    if (id < 1 || id > static_cast<std::int32_t>(Count))
        return std::nullopt;
    return kTable[static_cast<std::size_t>(id - 1)].value();
}

QString BatteryErrorFlagTable::getGlobalCode(BatteryErrorFlags flag, std::optional<ModuleType> moduleType)
{
    return ErrorFlagBits::globalCode(2, row(flag).getId(), moduleType);
}

BatteryErrorMap BatteryErrorFlagTable::parseFlags(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType)
{
    BatteryErrorMap flags;
    ErrorFlagBits::forEachSet(bits, Count, [&](std::size_t i) {
        const BatteryErrorFlags flag = kTable[i].value();
        flags.put(getGlobalCode(flag, moduleType), flag);
    });
    return flags;
}

QString toString(const BatteryErrorMap &flags)
{
    QString text = QStringLiteral("{");
    bool first = true;
    for (const auto &[code, flag] : flags) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += code + QLatin1Char('=') + toString(flag);
    }
    return text + QLatin1Char('}');
}

} // namespace gantrel::quorra::battery
