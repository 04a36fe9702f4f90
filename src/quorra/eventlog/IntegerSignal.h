#pragma once
// The logged whole numbers: a raw slot field printed in decimal with its unit's symbol (80%,
// -5rpm), or as "0x%02X" for the display's CAN status and control registers.
#include "quorra/eventlog/Signal.h"
#include "quorra/eventlog/SignalMask.h"
#include "quorra/eventlog/Unit.h"

#include <span>

namespace gantrel::quorra::eventlog {

class IntegerSignal final : public Signal
{
public:
    // Declaration order is the table's order.
    enum class Id {
        MotorMcuTemp,
        MotorSpeed,
        BattSoC,
        DispMCUTemp,
        DispCANStatus,
        DispCANControl,
        BLEConnectionCount,
        USBConn,
    };
    static constexpr std::size_t Count = 8;

    constexpr IntegerSignal(Id id, std::string_view name, Unit unit, SignalMask mask, bool hex)
        : m_id(id), m_name(name), m_unit(unit), m_mask(mask), m_hex(hex)
    {
    }
    constexpr ~IntegerSignal() override = default;

    static std::span<const IntegerSignal> values();
    static const IntegerSignal &of(Id id);

    Id id() const { return m_id; }
    Unit unit() const { return m_unit; }
    SignalMask mask() const { return m_mask; }

    std::int32_t parse(std::span<const std::uint8_t> bytes) const { return unpackSlot(m_mask, bytes); }
    QString format(std::span<const std::uint8_t> bytes) const override;
    SignalValue parseValue(std::span<const std::uint8_t> bytes) const override { return parse(bytes); }
    std::string_view name() const override { return m_name; }
    SignalKind kind() const override { return SignalKind::Integer; }
    int ordinal() const override { return static_cast<int>(m_id); }

    // The field's whole range: 0..255 ("B"), 0..65535 ("H"), -32768..32767 ("h").
    std::int32_t minValue() const;
    std::int32_t maxValue() const;

private:
    Id m_id;
    std::string_view m_name;
    Unit m_unit;
    SignalMask m_mask;
    bool m_hex;
};

} // namespace gantrel::quorra::eventlog
