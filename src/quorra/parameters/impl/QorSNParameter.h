#pragma once
// The 16-digit serial number of current-generation modules: "%09d" of the date, place and
// article number followed by "%07d" of the running number, over four 16-bit pieces.
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class QorSNParameter
{
public:
    using ReadableWritable = ReadableWritableOf<QorSNParameter>;

    QorSNParameter(const Param &serNumLSB, const Param &serNumMSB, const Param &snDatePlaceArticleLSB,
                   const Param &snDatePlaceArticleMSB)
        : m_serLsb(&serNumLSB), m_serMsb(&serNumMSB), m_snLsb(&snDatePlaceArticleLSB), m_snMsb(&snDatePlaceArticleMSB)
    {
    }

    std::string_view name() const { return m_serLsb->name(); }
    std::vector<const Param *> params() const { return {m_serLsb, m_serMsb, m_snLsb, m_snMsb}; }
    // No value unless all four pieces answered.
    Value decode(const PieceMap &answers) const;
    // Requires a text of at most 16 digits (filled with zeros on the left).
    PieceMap encodePieces(const Value &value) const;

private:
    const Param *m_serLsb;
    const Param *m_serMsb;
    const Param *m_snLsb;
    const Param *m_snMsb;
};

} // namespace gantrel::quorra::parameters::impl
