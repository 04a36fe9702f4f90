#include "quorra/battery/parameters/BatteryParam.h"

#include <array>

namespace gantrel::quorra::battery::parameters {

constinit const BatteryParam BatteryParam::Response{"Response", 0, "H", 0x00};
constinit const BatteryParam BatteryParam::TimeStampLSB{"TimeStampLSB", 1, "H", 0x1C};
constinit const BatteryParam BatteryParam::TimeStampMSB{"TimeStampMSB", 2, "H", 0x1C};
constinit const BatteryParam BatteryParam::DeepSleepTimeout{"DeepSleepTimeout", 3, "H", 0x1C};
constinit const BatteryParam BatteryParam::Lock{"Lock", 4, "H", 0x1C};
constinit const BatteryParam BatteryParam::SNYearMonth{"SNYearMonth", 5, "BB", 0x10};
constinit const BatteryParam BatteryParam::SNCellOrigin{"SNCellOrigin", 6, "BB", 0x10};
constinit const BatteryParam BatteryParam::Restart{"Restart", 7, "H", 0x01};
constinit const BatteryParam BatteryParam::Go2BL{"Go2BL", 8, "H", 0x01};
constinit const BatteryParam BatteryParam::HVMFetSet{"HVMFetSet", 9, "H", 0x1C};
constinit const BatteryParam BatteryParam::NofLogs{"NofLogs", 10, "H", 0x10};
constinit const BatteryParam BatteryParam::SendLogs{"SendLogs", 11, "H", 0x01};
constinit const BatteryParam BatteryParam::SendLogX{"SendLogX", 12, "H", 0x01};
constinit const BatteryParam BatteryParam::ArticleNum{"ArticleNum", 13, "H", 0x10};
constinit const BatteryParam BatteryParam::OngoingNumLSB{"OngoingNumLSB", 14, "H", 0x10};
constinit const BatteryParam BatteryParam::OngoingNumMSB{"OngoingNumMSB", 15, "H", 0x10};
constinit const BatteryParam BatteryParam::NoCharging{"NoCharging", 16, "H", 0x03};
constinit const BatteryParam BatteryParam::ProdDay{"ProdDay", 17, "H", 0x1C};
constinit const BatteryParam BatteryParam::DischargeRateEvolution{"DischargeRateEvolution", 18, "H", 0x10};
constinit const BatteryParam BatteryParam::TotalEnergyThroughput{"TotalEnergyThroughput", 19, "H", 0x10};
constinit const BatteryParam BatteryParam::TotalCapacityThroughput{"TotalCapacityThroughput", 20, "H", 0x10};

namespace {

constexpr std::array<const BatteryParam *, BatteryParam::Count> kRows{
    &BatteryParam::Response,
    &BatteryParam::TimeStampLSB,
    &BatteryParam::TimeStampMSB,
    &BatteryParam::DeepSleepTimeout,
    &BatteryParam::Lock,
    &BatteryParam::SNYearMonth,
    &BatteryParam::SNCellOrigin,
    &BatteryParam::Restart,
    &BatteryParam::Go2BL,
    &BatteryParam::HVMFetSet,
    &BatteryParam::NofLogs,
    &BatteryParam::SendLogs,
    &BatteryParam::SendLogX,
    &BatteryParam::ArticleNum,
    &BatteryParam::OngoingNumLSB,
    &BatteryParam::OngoingNumMSB,
    &BatteryParam::NoCharging,
    &BatteryParam::ProdDay,
    &BatteryParam::DischargeRateEvolution,
    &BatteryParam::TotalEnergyThroughput,
    &BatteryParam::TotalCapacityThroughput,
};

} // namespace

std::vector<const BatteryParam *> BatteryParam::values()
{
    return {kRows.begin(), kRows.end()};
}

const BatteryParam *BatteryParam::byId(std::uint32_t id)
{
    return id < kRows.size() ? kRows[id] : nullptr;
}

} // namespace gantrel::quorra::battery::parameters
