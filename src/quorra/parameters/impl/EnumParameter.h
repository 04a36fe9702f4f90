#pragma once
// A constant of an enumeration in one piece; the table that builds it supplies the code
// lookups of that enumeration. The value is an EnumValue holding an E.
#include "quorra/parameters/impl/KindSupport.h"
#include "quorra/parameters/impl/KindVariants.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace gantrel::quorra::parameters::impl {

template <typename E>
class EnumParameter
{
public:
    struct Functions
    {
        std::function<E(int)> fromCode;                            // code -> constant
        std::function<int(E)> toCode;                              // constant -> code (writable variants)
        std::function<std::vector<E>()> values;                    // all constants
        std::function<std::optional<E>(const QString &)> fromName; // name -> constant
    };

    using Readable = ReadableOf<EnumParameter<E>>;
    using ReadableWritable = ReadableWritableOf<EnumParameter<E>>;
    using Writable = WritableOf<EnumParameter<E>>;

    EnumParameter(const Param &piece, Functions functions) : m_piece(&piece), m_functions(std::move(functions)) {}

    std::string_view name() const { return m_piece->name(); }
    std::vector<const Param *> params() const { return {m_piece}; }

    Value decode(const PieceMap &answers) const
    {
        const auto n = KindSupport::first(answers, m_piece);
        if (!n || !m_functions.fromCode)
            return {};
        return EnumValue::of<E>(m_functions.fromCode(*n & 0xFFFF));
    }

    PieceMap encodePieces(const Value &value) const
    {
        if (!hasValue(value))
            return {};
        const EnumValue &ev = KindSupport::expect<EnumValue>(value, "EnumParameter", "an enumeration constant");
        const std::optional<E> constant = ev.as<E>();
        if (!constant)
            throw ParameterTypeError("EnumParameter: constant of another enumeration");
        if (!m_functions.toCode)
            throw InvalidArgumentError("EnumParameter: no constant-to-code function");
        PieceMap pieces;
        pieces.put(m_piece, {m_functions.toCode(*constant) & 0xFFFF});
        return pieces;
    }

    std::vector<E> values() const { return m_functions.values ? m_functions.values() : std::vector<E>{}; }
    std::optional<E> valueOfName(const QString &name) const
    {
        return m_functions.fromName ? m_functions.fromName(name) : std::nullopt;
    }

private:
    const Param *m_piece;
    Functions m_functions;
};

} // namespace gantrel::quorra::parameters::impl
