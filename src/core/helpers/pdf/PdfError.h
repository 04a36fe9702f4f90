#pragma once
// Failure of the PDF document layer: a font or image that cannot be loaded, a file that cannot
// be written or a document used after it was closed.
#include <stdexcept>
#include <string>

namespace gantrel::core::helpers::pdf {

class PdfError : public std::runtime_error
{
public:
    explicit PdfError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::core::helpers::pdf
