#pragma once
// The range extender's parameter ids: the battery's ids 0 to 15 with the same names, formats
// and access bytes. The id of every row equals its position; constant-initialised.
#include "quorra/parameters/AccessByteParam.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace gantrel::quorra::rangeextender::parameters {

class RangeExtenderParam final : public ::gantrel::quorra::parameters::AccessByteParam
{
public:
    static constexpr std::size_t Count = 16;

    constexpr ~RangeExtenderParam() override = default;
    RangeExtenderParam(const RangeExtenderParam &) = delete;
    RangeExtenderParam &operator=(const RangeExtenderParam &) = delete;

    static std::vector<const RangeExtenderParam *> values();
    static const RangeExtenderParam *byId(std::uint32_t id);

    static const RangeExtenderParam Response;
    static const RangeExtenderParam TimeStampLSB;
    static const RangeExtenderParam TimeStampMSB;
    static const RangeExtenderParam DeepSleepTimeout;
    static const RangeExtenderParam Lock;
    static const RangeExtenderParam SNYearMonth;
    static const RangeExtenderParam SNCellOrigin;
    static const RangeExtenderParam Restart;
    static const RangeExtenderParam Go2BL;
    static const RangeExtenderParam HVMFetSet;
    static const RangeExtenderParam NofLogs;
    static const RangeExtenderParam SendLogs;
    static const RangeExtenderParam SendLogX;
    static const RangeExtenderParam ArticleNum;
    static const RangeExtenderParam OngoingNumLSB;
    static const RangeExtenderParam OngoingNumMSB;

private:
    constexpr RangeExtenderParam(std::string_view name, std::uint32_t id, std::string_view mask, std::uint8_t access)
        : ::gantrel::quorra::parameters::AccessByteParam(name, id, mask, access)
    {
    }
};

} // namespace gantrel::quorra::rangeextender::parameters
