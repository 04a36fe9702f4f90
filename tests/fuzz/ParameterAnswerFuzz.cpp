// Parameter answers and the value kinds that read them. The input is a series of answers, one
// per raw piece: a presence byte (low bit set: the piece answered; the next bits pick one of the
// field formats), a length byte, then that many answer bytes. Each answer is split into its
// field numbers as a read does (little-endian by the piece's format, refused when short), and
// every value kind then decodes its pieces from what arrived.
// fuzz-links: gantrel_quorra
#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/PARAM_RESPONSE_RESULT.h"
#include "quorra/parameters/ParamResponse.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/impl/ASCIIStringParameter.h"
#include "quorra/parameters/impl/BatterySNParameter.h"
#include "quorra/parameters/impl/BooleanParameter.h"
#include "quorra/parameters/impl/DigitsSerialNumberParameter.h"
#include "quorra/parameters/impl/FloatParameter.h"
#include "quorra/parameters/impl/HexStringParameter.h"
#include "quorra/parameters/impl/QorSNParameter.h"
#include "quorra/parameters/impl/ShortParameter.h"
#include "quorra/parameters/impl/SignedDoubleParameter.h"
#include "quorra/parameters/impl/UUIDParameter.h"
#include "quorra/parameters/impl/UnixDateParameter.h"
#include "quorra/parameters/impl/UnsignedDoubleParameter.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"
#include "quorra/parameters/impl/UnsignedLongParameter.h"
#include "utility/MyStruct.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace gantrel::quorra::parameters;
using namespace gantrel::quorra::parameters::impl;

namespace {

constexpr std::size_t Pieces = 8;
constexpr std::string_view Masks[] = {"H", "h", "B", "BB", "b", "BBBB", "I", "i"};

// One piece per format and position, so every kind meets every field layout.
const std::vector<AccessByteParam> &rows()
{
    static const std::vector<AccessByteParam> table = [] {
        std::vector<AccessByteParam> t;
        for (std::size_t m = 0; m < 8; ++m)
            for (std::size_t p = 0; p < Pieces; ++p)
                t.emplace_back("FuzzPiece", static_cast<std::uint32_t>(m * Pieces + p), Masks[m], 0x1F);
        return t;
    }();
    return table;
}

void decodeAll(const std::array<const Param *, Pieces> &p, const PieceMap &answers)
{
    const std::vector<const Param *> all(p.begin(), p.end());
    (void)ShortParameter(*p[0]).decode(answers);
    (void)BooleanParameter(*p[0]).decode(answers);
    (void)UnsignedIntegerParameter(*p[1]).decode(answers);
    (void)SignedDoubleParameter(*p[2], 10.0).decode(answers);
    (void)UnsignedDoubleParameter(*p[3], 0.01).decode(answers);
    (void)UnsignedDoubleParameter(*p[3], *p[4], 100.0).decode(answers);
    (void)UnsignedLongParameter(*p[4], *p[5]).decode(answers);
    (void)FloatParameter(*p[5], *p[6]).decode(answers);
    (void)UnixDateParameter(*p[6], *p[7]).decode(answers);
    (void)ASCIIStringParameter(all).decode(answers);
    (void)HexStringParameter(all).decode(answers);
    (void)DigitsSerialNumberParameter(all).decode(answers);
    (void)UUIDParameter(all).decode(answers);
    (void)QorSNParameter(*p[0], *p[1], *p[2], *p[3]).decode(answers);
    (void)BatterySNParameter(*p[3], *p[4], *p[5], *p[6], *p[7]).decode(answers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::array<const Param *, Pieces> pieces{};
    PieceMap answers;
    std::size_t at = 0;
    for (std::size_t p = 0; p < Pieces; ++p) {
        const std::uint8_t head = at < size ? data[at++] : 0;
        const std::size_t mask = (head >> 1) % 8;
        pieces[p] = &rows()[mask * Pieces + p];
        const std::size_t length = at < size ? data[at++] % 65 : 0;
        const std::size_t taken = length < size - at ? length : size - at;
        const std::span<const std::uint8_t> answer(data + at, taken);
        at += taken;

        // The answer's first byte carries the result code when the module flags an error.
        const ParamResponse response((head & 0x80) != 0, answer);
        (void)paramResponseResultOf(response.answerData());
        if (!(head & 1))
            continue;
        const std::string format = "<" + std::string(Masks[mask]);
        std::int64_t numbers[PieceValues::Capacity];
        std::size_t n = 0;
        try {
            n = gantrel::utility::MyStruct::unpack(format, response.answerData(), std::span<std::int64_t>(numbers));
        } catch (const std::out_of_range &) {
            continue; // too short for its format: no answer
        }
        PieceValues values;
        for (std::size_t i = 0; i < n; ++i)
            values.push_back(static_cast<std::int32_t>(numbers[i]));
        answers.put(pieces[p], values);
    }
    decodeAll(pieces, answers);
    return 0;
}
