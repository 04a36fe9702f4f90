#pragma once
// One error flag of a module's flag table: its name, severity and 1-based bit number (unique
// within its table). Every per-module flag table implements it; entries are immutable.
#include "quorra/EventSeverity.h"

#include <cstdint>
#include <string_view>

namespace gantrel::quorra {

class EventFlag
{
public:
    constexpr virtual ~EventFlag() = default;

    virtual std::string_view name() const = 0;
    virtual EventSeverity getSeverity() const = 0;
    virtual std::int32_t getBit() const = 0;
};

} // namespace gantrel::quorra
