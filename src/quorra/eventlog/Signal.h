#pragma once
// A logged telemetry value of an event-log record: its name, how its raw two-byte slot decodes
// (parse) and prints (format). Five kinds implement it, each a closed constant table:
// DoubleSignal, IntegerSignal, EnumSignal, FlagsSignal and BooleanSignal; code holding signals
// of mixed kinds works through this interface and gets one of the five value types back.
//
// Every signal is a constant of its table (constant-initialised, shared, never changed), so
// signals are compared and kept by address and used from any thread without locking.
#include "quorra/eventlog/SignalConstant.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace gantrel::quorra::eventlog {

enum class SignalKind { Double, Integer, Enum, Flags, Boolean };

// double (DoubleSignal), int32 (IntegerSignal), one constant (EnumSignal), the set flags in
// order (FlagsSignal), bool (BooleanSignal): the alternative's index is the kind's position.
using SignalValue = std::variant<double, std::int32_t, SignalConstant, std::vector<SignalConstant>, bool>;

class Signal
{
public:
    constexpr virtual ~Signal() = default;

    // The display text of the raw slot; "NA" for missing (empty) bytes. Throws
    // std::out_of_range when the bytes are shorter than the signal's field.
    virtual QString format(std::span<const std::uint8_t> bytes) const = 0;
    // The signal's name exactly as in its table: the key of a record's telemetry maps.
    QString getName() const { return QString::fromLatin1(name().data(), static_cast<qsizetype>(name().size())); }
    // The decoded value. Throws std::out_of_range for bytes shorter than the signal's field
    // (empty bytes included); nothing past the end is read.
    virtual SignalValue parseValue(std::span<const std::uint8_t> bytes) const = 0;

    virtual std::string_view name() const = 0;
    virtual SignalKind kind() const = 0;
    // Position within its own kind's table.
    virtual int ordinal() const = 0;
};

} // namespace gantrel::quorra::eventlog
