#pragma once
// The report form of a typed parameter value, shared by every JSON report that writes module
// values (the bike block's parameter copies and the event report's change tables): numbers as
// numbers (a float by its shortest single-precision text), booleans as literals, texts,
// enumerations by their constant names, identifiers lower case without braces, dates as texts.
#include "core/process/data/JsonValue.h"
#include "quorra/parameters/Value.h"

#include <QString>

#include <optional>

namespace gantrel::core::data {

class QorReportValue
{
public:
    // None for an absent value and for an enumeration of a type the reports do not name.
    static std::optional<JsonValue> of(const quorra::parameters::Value& value);
    // The constant name of an enumeration value of the parameter tables.
    static std::optional<QString> enumName(const quorra::parameters::EnumValue& value);
};

} // namespace gantrel::core::data
