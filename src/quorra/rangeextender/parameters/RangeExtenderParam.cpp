#include "quorra/rangeextender/parameters/RangeExtenderParam.h"

#include <array>

namespace gantrel::quorra::rangeextender::parameters {

using P = RangeExtenderParam;

constinit const P P::Response{"Response", 0, "H", 0x00};
constinit const P P::TimeStampLSB{"TimeStampLSB", 1, "H", 0x1C};
constinit const P P::TimeStampMSB{"TimeStampMSB", 2, "H", 0x1C};
constinit const P P::DeepSleepTimeout{"DeepSleepTimeout", 3, "H", 0x1C};
constinit const P P::Lock{"Lock", 4, "H", 0x1C};
constinit const P P::SNYearMonth{"SNYearMonth", 5, "BB", 0x10};
constinit const P P::SNCellOrigin{"SNCellOrigin", 6, "BB", 0x10};
constinit const P P::Restart{"Restart", 7, "H", 0x01};
constinit const P P::Go2BL{"Go2BL", 8, "H", 0x01};
constinit const P P::HVMFetSet{"HVMFetSet", 9, "H", 0x1C};
constinit const P P::NofLogs{"NofLogs", 10, "H", 0x10};
constinit const P P::SendLogs{"SendLogs", 11, "H", 0x01};
constinit const P P::SendLogX{"SendLogX", 12, "H", 0x01};
constinit const P P::ArticleNum{"ArticleNum", 13, "H", 0x10};
constinit const P P::OngoingNumLSB{"OngoingNumLSB", 14, "H", 0x10};
constinit const P P::OngoingNumMSB{"OngoingNumMSB", 15, "H", 0x10};

namespace {

constexpr std::array<const P *, P::Count> kRows{
    &P::Response,     &P::TimeStampLSB, &P::TimeStampMSB,  &P::DeepSleepTimeout, &P::Lock,    &P::SNYearMonth,
    &P::SNCellOrigin, &P::Restart,      &P::Go2BL,         &P::HVMFetSet,        &P::NofLogs, &P::SendLogs,
    &P::SendLogX,     &P::ArticleNum,   &P::OngoingNumLSB, &P::OngoingNumMSB,
};

} // namespace

std::vector<const P *> P::values()
{
    return {kRows.begin(), kRows.end()};
}

const P *P::byId(std::uint32_t id)
{
    return id < kRows.size() ? kRows[id] : nullptr;
}

} // namespace gantrel::quorra::rangeextender::parameters
