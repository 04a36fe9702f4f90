#include "quorra/parameters/impl/QorSNParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "QorSNParameter";

std::int32_t join(std::int32_t high, std::int32_t low)
{
    return static_cast<std::int32_t>(((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16)
                                     | (static_cast<std::uint32_t>(low) & 0xFFFFu));
}
} // namespace

Value QorSNParameter::decode(const PieceMap &answers) const
{
    const auto serLsb = KindSupport::first(answers, m_serLsb);
    const auto serMsb = KindSupport::first(answers, m_serMsb);
    const auto snLsb = KindSupport::first(answers, m_snLsb);
    const auto snMsb = KindSupport::first(answers, m_snMsb);
    if (!serLsb || !serMsb || !snLsb || !snMsb)
        return {};
    const std::int32_t a = join(*snMsb, *snLsb);
    const std::int32_t b = join(*serMsb, *serLsb);
    return QString::asprintf("%09d", a) + QString::asprintf("%07d", b);
}

PieceMap QorSNParameter::encodePieces(const Value &value) const
{
    const QString &text = KindSupport::expect<QString>(value, Kind, "a text");
    if (text.size() > 16)
        throw ParameterValueError(std::string(Kind) + ": serial number longer than 16 digits");
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw NumberFormatError(std::string(Kind) + ": serial number holds a character that is not a digit");
    }
    const QString filled = QString(16 - text.size(), QLatin1Char('0')) + text;
    const std::int64_t a = filled.left(9).toLongLong();
    const std::int64_t b = filled.mid(9).toLongLong();
    PieceMap pieces;
    pieces.put(m_serLsb, {static_cast<std::int32_t>(b & 0xFFFF)});
    pieces.put(m_serMsb, {static_cast<std::int32_t>((b >> 16) & 0xFFFF)});
    pieces.put(m_snLsb, {static_cast<std::int32_t>(a & 0xFFFF)});
    pieces.put(m_snMsb, {static_cast<std::int32_t>((a >> 16) & 0xFFFF)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
