#pragma once
// The "Errors" list of the process reports: one entry per error with its global code, its level's
// name and its description.
#include "core/process/ProcessError.h"
#include "core/process/data/JsonValue.h"

#include <vector>

namespace gantrel::core::process {

class ProcessErrorJson
{
public:
    ProcessErrorJson() = delete;

    // With nullForNullText a description that is a null text is written as JSON null, otherwise
    // as text.
    static data::JsonArray list(const std::vector<ProcessError>& errors, bool nullForNullText = false);
};

} // namespace gantrel::core::process
