/*
 * Decodes a flag word into the constants of the flags set in it, for two flag enumerations with
 * different table types. Each kTable row pairs a parse function with a choices function, and both
 * build their constants through the same helper, statusFlag() or tsFlag(), so a parsed flag
 * matches its entry in allValues(). format() calls parse() and joins the names.
 */
#include "quorra/eventlog/FlagsSignal.h"

#include "quorra/battery/BatteryStatusFlags0.h"
#include "quorra/torquesensor/TSErrorFlag.h"

#include <QStringList>

#include <array>

namespace gantrel::quorra::eventlog {

namespace {

constexpr std::string_view kStatusFlagsName = "BatteryStatusFlags0";
constexpr std::string_view kTsFlagsName = "TSErrorFlag";

SignalConstant statusFlag(battery::BatteryStatusFlags0 flag)
{
    // The enumerator indexes Rows directly, so Rows must be in enumerator order starting at 0.
    return {kStatusFlagsName, static_cast<std::int32_t>(flag),
            battery::BatteryStatusFlags0Table::Rows[static_cast<std::size_t>(flag)].name};
}

SignalConstant tsFlag(torquesensor::TSErrorFlag flag)
{
    return {kTsFlagsName, static_cast<std::int32_t>(flag), torquesensor::TSErrorFlags::row(flag).name()};
}

std::vector<SignalConstant> parseStatusFlags(std::int32_t word)
{
    std::vector<SignalConstant> out;
    for (battery::BatteryStatusFlags0 flag : battery::BatteryStatusFlags0Table::parseFlags(word))
        out.push_back(statusFlag(flag));
    return out;
}

std::span<const SignalConstant> statusFlagChoices()
{
    // Filled once, on the first call; the static vector keeps the returned span valid.
    static const std::vector<SignalConstant> choices = [] {
        std::vector<SignalConstant> out;
        for (const auto &row : battery::BatteryStatusFlags0Table::Rows)
            out.push_back(statusFlag(row.value));
        return out;
    }();
    return choices;
}

std::vector<SignalConstant> parseTsFlags(std::int32_t word)
{
    std::vector<SignalConstant> out;
    for (torquesensor::TSErrorFlag flag : torquesensor::TSErrorFlags::parse(word))
        out.push_back(tsFlag(flag));
    return out;
}

std::span<const SignalConstant> tsFlagChoices()
{
    static const std::vector<SignalConstant> choices = [] {
        std::vector<SignalConstant> out;
        for (torquesensor::TSErrorFlag flag : torquesensor::TSErrorFlags::values())
            out.push_back(tsFlag(flag));
        return out;
    }();
    return choices;
}

// Row order must match Id. The mask sets the word's width: one byte for the battery flags, two for
// the torque sensor's.
constinit const std::array<FlagsSignal, FlagsSignal::Count> kTable{{
    {FlagsSignal::Id::BattStatusFlags0, "BattStatusFlags0", SignalMask::B, &parseStatusFlags, &statusFlagChoices},
    {FlagsSignal::Id::TSFlag0, "TSFlag0", SignalMask::H, &parseTsFlags, &tsFlagChoices},
}};

} // namespace

std::span<const FlagsSignal> FlagsSignal::values()
{
    return kTable;
}

const FlagsSignal &FlagsSignal::of(Id id)
{
    return kTable[static_cast<std::size_t>(id)];
}

QString FlagsSignal::format(std::span<const std::uint8_t> bytes) const
{
    // Keeps a missing slot, NA, apart from a word with no flags set, which gives empty text.
    if (bytes.empty())
        return QStringLiteral("NA");
    QStringList names;
    for (const SignalConstant &flag : parse(bytes))
        names.append(flag.text());
    return names.join(QLatin1Char(' '));
}

} // namespace gantrel::quorra::eventlog
