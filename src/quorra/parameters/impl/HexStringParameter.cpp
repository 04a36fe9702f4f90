#include "quorra/parameters/impl/HexStringParameter.h"

namespace gantrel::quorra::parameters::impl {

Value HexStringParameter::decode(const PieceMap &answers) const
{
    QString text;
    for (const Param *piece : pieces()) {
        const PieceValues *values = answers.find(piece);
        if (values == nullptr)
            continue;
        for (std::int32_t n : *values)
            text += QString::asprintf("%02x", static_cast<unsigned>(n & 0xFF));
    }
    return text;
}

} // namespace gantrel::quorra::parameters::impl
