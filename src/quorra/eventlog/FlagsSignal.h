#pragma once
// The logged flag words that decode into the list of set flags of one flag table; printed as
// the flags' names joined by blanks (empty text for no flag).
#include "quorra/eventlog/Signal.h"
#include "quorra/eventlog/SignalMask.h"

#include <span>
#include <vector>

namespace gantrel::quorra::eventlog {

class FlagsSignal final : public Signal
{
public:
    // Turns an unpacked flag word into the set flags, in table order; bits without a flag are
    // ignored.
    using Parser = std::vector<SignalConstant> (*)(std::int32_t word);
    using Choices = std::span<const SignalConstant> (*)();

    // Declaration order is the table's order.
    enum class Id { BattStatusFlags0, TSFlag0 };
    static constexpr std::size_t Count = 2;

    constexpr FlagsSignal(Id id, std::string_view name, SignalMask mask, Parser parser, Choices choices)
        : m_id(id), m_name(name), m_mask(mask), m_parser(parser), m_choices(choices)
    {
    }
    constexpr ~FlagsSignal() override = default;

    static std::span<const FlagsSignal> values();
    static const FlagsSignal &of(Id id);

    Id id() const { return m_id; }
    SignalMask mask() const { return m_mask; }

    std::vector<SignalConstant> parse(std::span<const std::uint8_t> bytes) const
    {
        return m_parser(unpackSlot(m_mask, bytes));
    }
    QString format(std::span<const std::uint8_t> bytes) const override;
    SignalValue parseValue(std::span<const std::uint8_t> bytes) const override { return parse(bytes); }
    std::string_view name() const override { return m_name; }
    SignalKind kind() const override { return SignalKind::Flags; }
    int ordinal() const override { return static_cast<int>(m_id); }

    // Every flag of the table, in table order.
    std::span<const SignalConstant> allValues() const { return m_choices(); }

private:
    Id m_id;
    std::string_view m_name;
    SignalMask m_mask;
    Parser m_parser;
    Choices m_choices;
};

} // namespace gantrel::quorra::eventlog
