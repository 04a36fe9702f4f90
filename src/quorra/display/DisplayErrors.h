#pragma once
// The display's error-flags frame: the set flags of its whole payload, keyed by global code
// (with the display's module type while it is in application mode, "99" otherwise). A frame of
// any length decodes; flags it does not cover are clear. Immutable once built.
#include "quorra/ModuleType.h"
#include "quorra/display/DisplayErrorFlag.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::display {

class DisplayErrors
{
public:
    DisplayErrors() = default;
    DisplayErrors(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
        : m_flags(DisplayErrorFlagTable::parse(payload, moduleType))
    {
    }

    const DisplayErrorMap &getFlags() const { return m_flags; }

    QString toString() const
    {
        return QStringLiteral("DisplayErrors{flags=") + display::toString(m_flags) + QLatin1Char('}');
    }
    friend bool operator==(const DisplayErrors &, const DisplayErrors &) = default;

private:
    DisplayErrorMap m_flags;
};

} // namespace gantrel::quorra::display
