#pragma once
// Failure of the Brenna diagnosis report: a value the report cannot do without is absent, a
// unit label is missing from the page bundle, or the report cannot be written.
#include <stdexcept>
#include <string>

namespace gantrel::core::data {

class DiagnosisReportError : public std::runtime_error
{
public:
    explicit DiagnosisReportError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::data
