/*
 * Describes one on/off signal by an immutable id and name, and reads slot bytes handed in by the
 * caller instead of storing them. format() and parseValue() both go through parse(), so the text
 * and the typed value cannot disagree.
 */
#pragma once
// The logged on/off values: the slot's first byte, non-zero for on; printed "ON" or "OFF".
#include "quorra/eventlog/Signal.h"
#include "quorra/eventlog/SignalMask.h"

#include <span>

namespace gantrel::quorra::eventlog {

class BooleanSignal final : public Signal
{
public:
    // Declaration order is the table's order.
    enum class Id { MotorSwitch5V, DispStatus, VBusPowerState };
    // Sizes the table behind values(); a new Id needs this raised and a row added, since of()
    // indexes without a check.
    static constexpr std::size_t Count = 3;

    constexpr BooleanSignal(Id id, std::string_view name) : m_id(id), m_name(name) {}
    constexpr ~BooleanSignal() override = default;

    static std::span<const BooleanSignal> values();
    static const BooleanSignal &of(Id id);

    Id id() const { return m_id; }

    bool parse(std::span<const std::uint8_t> bytes) const { return unpackSlot(SignalMask::B, bytes) != 0; }
    QString format(std::span<const std::uint8_t> bytes) const override
    {
        // Has to come before parse(), which would go on to unpack a slot that has no bytes.
        if (bytes.empty())
            return QStringLiteral("NA");
        return parse(bytes) ? QStringLiteral("ON") : QStringLiteral("OFF");
    }
    SignalValue parseValue(std::span<const std::uint8_t> bytes) const override { return parse(bytes); }
    std::string_view name() const override { return m_name; }
    SignalKind kind() const override { return SignalKind::Boolean; }
    int ordinal() const override { return static_cast<int>(m_id); }

private:
    Id m_id;
    std::string_view m_name;
};

} // namespace gantrel::quorra::eventlog
