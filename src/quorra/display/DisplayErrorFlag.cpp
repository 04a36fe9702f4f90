#include "quorra/display/DisplayErrorFlag.h"

#include "quorra/ErrorFlagBits.h"

#include <algorithm>
#include <array>

namespace gantrel::quorra::display {

namespace {

using F = DisplayErrorFlag;
using S = EventSeverity;

// Constant-initialised (ready before any code runs); positions and ids are checked by the tests.
constinit const std::array<DisplayErrorFlagRow, DisplayErrorFlagTable::Count> kTable{{
    {F::DispErrHwAls, "DispErrHwAls", S::WARNING, 1},
    {F::DispErrHwLed, "DispErrHwLed", S::ERROR, 2},
    {F::DispErrHwMcp, "DispErrHwMcp", S::ERROR, 3},
    {F::DispErrHwCan, "DispErrHwCan", S::ERROR, 4},
    {F::DispErrHwFlash, "DispErrHwFlash", S::WARNING, 5},
    {F::DispErrHwUsb, "DispErrHwUsb", S::WARNING, 6},
    {F::DispErrHwRam, "DispErrHwRam", S::ERROR, 7},
    {F::DispErrHwRingIncomptible, "DispErrHwRingIncomptible", S::ERROR, 8},
    {F::DispErrHwCtrlComm, "DispErrHwCtrlComm", S::WARNING, 9},
    {F::NotUsed01, "NotUsed01", S::NA, 10},
    {F::NotUsed02, "NotUsed02", S::NA, 11},
    {F::NotUsed03, "NotUsed03", S::NA, 12},
    {F::NotUsed04, "NotUsed04", S::NA, 13},
    {F::NotUsed05, "NotUsed05", S::NA, 14},
    {F::NotUsed06, "NotUsed06", S::NA, 15},
    {F::NotUsed07, "NotUsed07", S::NA, 16},
    {F::NotUsed08, "NotUsed08", S::NA, 17},
    {F::NotUsed09, "NotUsed09", S::NA, 18},
    {F::NotUsed10, "NotUsed10", S::NA, 19},
    {F::NotUsed11, "NotUsed11", S::NA, 20},
    {F::NotUsed12, "NotUsed12", S::NA, 21},
    {F::NotUsed13, "NotUsed13", S::NA, 22},
    {F::NotUsed14, "NotUsed14", S::NA, 23},
    {F::NotUsed15, "NotUsed15", S::NA, 24},
    {F::NotUsed16, "NotUsed16", S::NA, 25},
    {F::NotUsed17, "NotUsed17", S::NA, 26},
    {F::NotUsed18, "NotUsed18", S::NA, 27},
    {F::NotUsed19, "NotUsed19", S::NA, 28},
    {F::NotUsed20, "NotUsed20", S::NA, 29},
    {F::NotUsed21, "NotUsed21", S::NA, 30},
    {F::NotUsed22, "NotUsed22", S::NA, 31},
    {F::NotUsed23, "NotUsed23", S::NA, 32},
    {F::DispErrSwNvStorage, "DispErrSwNvStorage", S::ERROR, 33},
    {F::DispErrSwConfig, "DispErrSwConfig", S::WARNING, 34},
    {F::DispErrSwWdgRst, "DispErrSwWdgRst", S::INFO, 35},
    {F::NotUsed25, "NotUsed25", S::NA, 36},
    {F::NotUsed26, "NotUsed26", S::NA, 37},
    {F::NotUsed27, "NotUsed27", S::NA, 38},
    {F::NotUsed28, "NotUsed28", S::NA, 39},
    {F::NotUsed29, "NotUsed29", S::NA, 40},
    {F::NotUsed30, "NotUsed30", S::NA, 41},
    {F::NotUsed31, "NotUsed31", S::NA, 42},
    {F::NotUsed32, "NotUsed32", S::NA, 43},
    {F::NotUsed33, "NotUsed33", S::NA, 44},
    {F::NotUsed34, "NotUsed34", S::NA, 45},
    {F::NotUsed35, "NotUsed35", S::NA, 46},
    {F::NotUsed36, "NotUsed36", S::NA, 47},
    {F::NotUsed37, "NotUsed37", S::NA, 48},
    {F::DispErrDuNotDetected, "DispErrDuNotDetected", S::WARNING, 49},
    {F::DispErrBattNotDetected, "DispErrBattNotDetected", S::WARNING, 50},
    {F::DispErrBattSoCMissing, "DispErrBattSoCMissing", S::WARNING, 51},
    {F::DispErrCANPassive, "DispErrCANPassive", S::ERROR, 52},
    {F::DispErrCANBusOff, "DispErrCANBusOff", S::ERROR, 53},
    {F::NotUsed41, "NotUsed41", S::NA, 54},
    {F::NotUsed42, "NotUsed42", S::NA, 55},
    {F::NotUsed43, "NotUsed43", S::NA, 56},
    {F::NotUsed44, "NotUsed44", S::NA, 57},
    {F::NotUsed45, "NotUsed45", S::NA, 58},
    {F::NotUsed46, "NotUsed46", S::NA, 59},
    {F::NotUsed47, "NotUsed47", S::NA, 60},
    {F::NotUsed48, "NotUsed48", S::NA, 61},
    {F::NotUsed49, "NotUsed49", S::NA, 62},
    {F::NotUsed50, "NotUsed50", S::NA, 63},
    {F::NotUsed51, "NotUsed51", S::NA, 64},
}};

} // namespace

std::span<const DisplayErrorFlagRow> DisplayErrorFlagTable::table()
{
    return kTable;
}

const DisplayErrorFlagRow &DisplayErrorFlagTable::row(DisplayErrorFlag flag)
{
    return kTable[static_cast<std::size_t>(flag) % kTable.size()];
}

std::optional<DisplayErrorFlag> DisplayErrorFlagTable::of(std::int32_t id)
{
    if (id < 1 || id > static_cast<std::int32_t>(Count))
        return std::nullopt;
    return kTable[static_cast<std::size_t>(id - 1)].value();
}

QString DisplayErrorFlagTable::getGlobalCode(DisplayErrorFlag flag, std::optional<ModuleType> moduleType)
{
    return ErrorFlagBits::globalCode(5, row(flag).getId(), moduleType);
}

DisplayErrorMap DisplayErrorFlagTable::parse(std::span<const std::uint8_t> bits, std::optional<ModuleType> moduleType)
{
    DisplayErrorMap flags;
    ErrorFlagBits::forEachSet(bits, Count, [&](std::size_t i) {
        const DisplayErrorFlag flag = kTable[i].value();
        flags.put(getGlobalCode(flag, moduleType), flag);
    });
    return flags;
}

QString toString(const DisplayErrorMap &flags)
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

} // namespace gantrel::quorra::display
