#pragma once
// The flag of every logged event whose event number is 0 (a module came online), whichever
// module reported it. It has no bit of its own; getBit() answers 0, the event number.
#include "quorra/EventFlag.h"

#include <QString>

namespace gantrel::quorra::eventlog {

class GenericEventFlag final : public EventFlag
{
public:
    enum class Id { ComponentOnline };

    constexpr GenericEventFlag(Id id, std::string_view name, EventSeverity severity)
        : m_id(id), m_name(name), m_severity(severity)
    {
    }
    constexpr ~GenericEventFlag() override = default;

    static const GenericEventFlag ComponentOnline;

    Id id() const { return m_id; }
    std::string_view name() const override { return m_name; }
    EventSeverity getSeverity() const override { return m_severity; }
    std::int32_t getBit() const override { return 0; }

private:
    Id m_id;
    std::string_view m_name;
    EventSeverity m_severity;
};

} // namespace gantrel::quorra::eventlog
