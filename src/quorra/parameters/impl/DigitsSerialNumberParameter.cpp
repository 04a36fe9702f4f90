#include "quorra/parameters/impl/DigitsSerialNumberParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "DigitsSerialNumberParameter";
}

Value DigitsSerialNumberParameter::decode(const PieceMap &answers) const
{
    QString text;
    for (const Param *piece : pieces()) {
        const auto n = KindSupport::first(answers, piece);
        if (!n)
            return {};
        text += QString::asprintf("%04d", *n);
    }
    return text;
}

PieceMap DigitsSerialNumberParameter::encodePieces(const Value &value) const
{
    const QString &raw = KindSupport::expect<QString>(value, Kind, "a text");
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && raw[begin].unicode() <= 32)
        ++begin;
    while (end > begin && raw[end - 1].unicode() <= 32)
        --end;
    const QString text = raw.mid(begin, end - begin);
    const qsizetype n = 4 * static_cast<qsizetype>(pieces().size());
    if (text.size() > n)
        throw ParameterValueError(std::string(Kind) + ": " + std::to_string(text.size()) + " digits do not fit "
                                  + std::to_string(n));
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw NumberFormatError(std::string(Kind) + ": serial number holds a character that is not a digit");
    }
    const QString filled = QString(n - text.size(), QLatin1Char('0')) + text;
    PieceMap out;
    for (std::size_t k = 0; k < pieces().size(); ++k)
        out.put(pieces()[k], {filled.mid(static_cast<qsizetype>(4 * k), 4).toInt()});
    return out;
}

} // namespace gantrel::quorra::parameters::impl
