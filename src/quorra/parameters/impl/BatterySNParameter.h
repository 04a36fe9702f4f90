#pragma once
// The serial number of batteries and range extenders over five pieces (reading only).
#include "quorra/parameters/impl/KindVariants.h"

namespace gantrel::quorra::parameters::impl {

class BatterySNParameter
{
public:
    using Readable = ReadableOf<BatterySNParameter>;

    BatterySNParameter(const Param &ongoingNumLSB, const Param &ongoingNumMSB, const Param &articleNum,
                       const Param &snCellOrigin, const Param &snYearMonth)
        : m_ongoingLsb(&ongoingNumLSB)
        , m_ongoingMsb(&ongoingNumMSB)
        , m_article(&articleNum)
        , m_cellOrigin(&snCellOrigin)
        , m_yearMonth(&snYearMonth)
    {
    }

    std::string_view name() const { return m_ongoingLsb->name(); }
    std::vector<const Param *> params() const
    {
        return {m_ongoingLsb, m_ongoingMsb, m_article, m_cellOrigin, m_yearMonth};
    }
    // No value unless all five pieces answered (with two numbers for the "BB" pieces);
    // the empty text for an unprogrammed serial number (year 255).
    Value decode(const PieceMap &answers) const;

private:
    const Param *m_ongoingLsb;
    const Param *m_ongoingMsb;
    const Param *m_article;
    const Param *m_cellOrigin;
    const Param *m_yearMonth;
};

} // namespace gantrel::quorra::parameters::impl
