// Parameter answers through the typed constants of every Kovanta catalog. The input is a series
// of answers: a byte that picks the catalog, one that picks a constant of it, the answer's
// length field, then up to 64 value bytes (the rest of the input when shorter). Each answer is
// cut as a read and as an execution cuts it and decoded by the constant; a decode either gives
// a value or raises a Kovanta error, and decoding the same bytes again gives the same value.
// fuzz-links: gantrel_kovanta
#include "kovanta/BatteryParameter.h"
#include "kovanta/ConnectorBracketParameter.h"
#include "kovanta/DriveUnitParameter.h"
#include "kovanta/IntegrationCableParameter.h"
#include "kovanta/KovantaError.h"
#include "kovanta/RangeExtenderParameter.h"
#include "kovanta/TSParameter.h"
#include "kovanta/VCUParameter.h"
#include "kovanta/parameters/AnswerBytes.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <variant>
#include <vector>

using namespace gantrel::kovanta;
using gantrel::kovanta::parameters::AnswerBytes;
using gantrel::kovanta::parameters::Parameter;
using gantrel::kovanta::parameters::Value;

namespace {

constexpr std::size_t MaxAnswer = 64;

const std::vector<std::vector<const Parameter *>> &catalogs()
{
    static const std::vector<std::vector<const Parameter *>> all = {
        DriveUnitParameter::values(),        VCUParameter::values(), BatteryParameter::values(),
        RangeExtenderParameter::values(),    TSParameter::values(),  ConnectorBracketParameter::values(),
        IntegrationCableParameter::values(),
    };
    return all;
}

// Equal, with a not-a-number float or double equal to itself.
bool same(const Value &a, const Value &b)
{
    if (const float *x = std::get_if<float>(&a); x != nullptr && std::isnan(*x))
        return std::holds_alternative<float>(b) && std::isnan(std::get<float>(b));
    if (const double *x = std::get_if<double>(&a); x != nullptr && std::isnan(*x))
        return std::holds_alternative<double>(b) && std::isnan(std::get<double>(b));
    return a == b;
}

std::optional<Value> decodeChecked(const Parameter &p, const QByteArray &bytes)
{
    try {
        return p.decode(bytes);
    } catch (const KovantaError &) {
        return std::nullopt;
    }
}

void decodeTwice(const Parameter &p, const QByteArray &bytes)
{
    const std::optional<Value> first = decodeChecked(p, bytes);
    const std::optional<Value> again = decodeChecked(p, bytes);
    if (first.has_value() != again.has_value() || (first && !same(*first, *again)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::span<const std::uint8_t> in(data, size);
    while (in.size() >= 3) {
        const std::vector<const Parameter *> &catalog = catalogs()[in[0] % catalogs().size()];
        const Parameter &p = *catalog[in[1] % catalog.size()];
        const std::size_t lengthField = in[2];
        in = in.subspan(3);
        const std::span<const std::uint8_t> answer = in.first(std::min(in.size(), MaxAnswer));
        in = in.subspan(answer.size());

        const Param &row = p.getParam();
        const QByteArray read = AnswerBytes::forRead(row, lengthField, answer);
        if (read.size() > row.getLength())
            std::abort();
        decodeTwice(p, read);
        const QByteArray executed = AnswerBytes::forExecution(row, lengthField, answer);
        if (executed.size() != row.getLength())
            std::abort();
        decodeTwice(p, executed);
    }
    return 0;
}
