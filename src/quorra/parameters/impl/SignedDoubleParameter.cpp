#include "quorra/parameters/impl/SignedDoubleParameter.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "SignedDoubleParameter";
}

std::int32_t SignedDoubleParameter::toNumber(const Value &value) const
{
    const double v = KindSupport::expect<double>(value, Kind, "a double");
    const std::int64_t raw = KindSupport::scaledRaw(m_scale, v, Kind);
    const Param::FieldRange range = piece().firstFieldRange();
    KindSupport::requireRange(raw, range.min, range.max, Kind);
    return static_cast<std::int32_t>(raw);
}

} // namespace gantrel::quorra::parameters::impl
