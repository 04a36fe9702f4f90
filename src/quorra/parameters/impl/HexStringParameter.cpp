#include "quorra/parameters/impl/HexStringParameter.h"

namespace gantrel::quorra::parameters::impl {

Value HexStringParameter::decode(const PieceMap &answers) const
{
    // A serial number with an unanswered piece would be shown as a wrong but valid one: no
    // value unless every piece answered.
    QString text;
    for (const Param *piece : pieces()) {
        const PieceValues *values = answers.find(piece);
        if (values == nullptr || values->empty())
            return {};
        for (std::int32_t n : *values)
            text += QString::asprintf("%02x", static_cast<unsigned>(n & 0xFF));
    }
    return text;
}

} // namespace gantrel::quorra::parameters::impl
