#include "quorra/parameters/impl/KindSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gantrel::quorra::parameters::impl {

std::int64_t KindSupport::scaledRaw(double scale, double value, std::string_view kind)
{
    const double product = scale * value;
    if (!std::isfinite(product))
        throw ParameterValueError(std::string(kind) + ": value is not a finite number");
    // Round to 12 significant digits through the decimal form: exact, and no allocation.
    char text[40];
    std::snprintf(text, sizeof text, "%.11e", product);
    const double rounded = std::strtod(text, nullptr);
    const double truncated = std::trunc(rounded);
    if (truncated >= 9.2e18 || truncated <= -9.2e18)
        throw ParameterValueError(std::string(kind) + ": value out of range");
    return static_cast<std::int64_t>(truncated);
}

void KindSupport::requireRange(std::int64_t raw, std::int64_t min, std::int64_t max, std::string_view kind)
{
    if (raw < min || raw > max)
        throw ParameterValueError(std::string(kind) + ": raw value " + std::to_string(raw) + " outside "
                                  + std::to_string(min) + ".." + std::to_string(max));
}

std::int64_t KindSupport::unsignedMax16(const Param &piece)
{
    if (piece.getValueMask().empty())
        return 0xFFFF;
    // A signed field still carries its low 16 bits; reading takes them unsigned.
    const std::int64_t width = static_cast<std::int64_t>(Param::fieldWidth(piece.getValueMask().front()));
    const std::int64_t max = width >= 2 ? 0xFFFF : (std::int64_t{1} << (8 * width)) - 1;
    return std::min<std::int64_t>(max, 0xFFFF);
}

std::string KindSupport::typeName(const Value &value)
{
    static constexpr const char *names[] = {
        "no value", "bool", "short", "int", "long", "float", "double", "text", "date", "uuid", "enumeration constant"};
    return names[value.index()];
}

} // namespace gantrel::quorra::parameters::impl
