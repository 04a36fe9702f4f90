#include "core/process/ProcessErrorJson.h"

namespace gantrel::core::process {

data::JsonArray ProcessErrorJson::list(const std::vector<ProcessError>& errors, bool nullForNullText)
{
    data::JsonArray list;
    for (const ProcessError& error : errors) {
        data::JsonObject entry;
        entry.insert(QStringLiteral("Code"), error.getGlobalCode());
        entry.insert(QStringLiteral("Level"), ProcessError::levelName(error.getLevel()));
        const QString description = error.getMessage();
        entry.insert(QStringLiteral("Description"),
                     nullForNullText && description.isNull() ? data::JsonValue() : data::JsonValue(description));
        list.append(std::move(entry));
    }
    return list;
}

} // namespace gantrel::core::process
