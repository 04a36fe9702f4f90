#pragma once
// The battery's parameter ids: for each 16-bit id its value format and its access byte
// (execute bits 0-1, write bits 2-3, read bits 4-5; 1 plain, 3 authenticated). The id of every
// row equals its position. The rows are constant-initialised, so they exist before any code runs.
#include "quorra/parameters/AccessByteParam.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::battery::parameters {

class BatteryParam final : public ::gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 21;

    constexpr ~BatteryParam() override = default;
    BatteryParam(const BatteryParam &) = delete;
    BatteryParam &operator=(const BatteryParam &) = delete;

    // Every row in table order, as a new list; the row with that id, or nullptr.
    static std::vector<const BatteryParam *> values();
    static const BatteryParam *byId(std::uint32_t id);

    static const BatteryParam Response;
    static const BatteryParam TimeStampLSB;
    static const BatteryParam TimeStampMSB;
    static const BatteryParam DeepSleepTimeout;
    static const BatteryParam Lock;
    static const BatteryParam SNYearMonth;
    static const BatteryParam SNCellOrigin;
    static const BatteryParam Restart;
    static const BatteryParam Go2BL;
    static const BatteryParam HVMFetSet;
    static const BatteryParam NofLogs;
    static const BatteryParam SendLogs;
    static const BatteryParam SendLogX;
    static const BatteryParam ArticleNum;
    static const BatteryParam OngoingNumLSB;
    static const BatteryParam OngoingNumMSB;
    static const BatteryParam NoCharging;
    static const BatteryParam ProdDay;
    static const BatteryParam DischargeRateEvolution;
    static const BatteryParam TotalEnergyThroughput;
    static const BatteryParam TotalCapacityThroughput;

private:
    constexpr BatteryParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : ::gantrel::quorra::parameters::AccessByteParam(name, id, mask, access)
    {
    }
};

} // namespace gantrel::quorra::battery::parameters
