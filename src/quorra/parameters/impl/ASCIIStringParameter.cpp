#include "quorra/parameters/impl/ASCIIStringParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "ASCIIStringParameter";
}

Value ASCIIStringParameter::decode(const PieceMap &answers) const
{
    QString text;
    for (const Param *piece : pieces()) {
        const PieceValues *values = answers.find(piece);
        if (values == nullptr)
            continue;
        for (std::int32_t n : *values) {
            if (n > 0)
                text.append(QChar(static_cast<char16_t>(n & 0xFFFF)));
        }
    }
    return text;
}

PieceMap ASCIIStringParameter::encodePieces(const Value &value) const
{
    const QString &text = KindSupport::expect<QString>(value, Kind, "a text");
    const qsizetype capacity = 2 * static_cast<qsizetype>(pieces().size());
    if (text.size() > capacity)
        throw ParameterValueError(std::string(Kind) + ": text of " + std::to_string(text.size())
                                  + " characters does not fit " + std::to_string(capacity));
    for (QChar c : text) {
        if (c.unicode() > 255)
            throw ParameterValueError(std::string(Kind) + ": character code " + std::to_string(c.unicode())
                                      + " above 255");
    }
    auto codeAt = [&](qsizetype i) { return i < text.size() ? static_cast<std::int32_t>(text[i].unicode()) : 0; };
    PieceMap out;
    out.reserve(pieces().size());
    for (std::size_t i = 0; i < pieces().size(); ++i) {
        const auto k = static_cast<qsizetype>(2 * i);
        out.put(pieces()[i], {codeAt(k), codeAt(k + 1)});
    }
    return out;
}

} // namespace gantrel::quorra::parameters::impl
