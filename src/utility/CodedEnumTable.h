#pragma once
// A closed table of enumeration constants, each with its bus code and name, in declaration
// order (the row of a constant sits at its ordinal). Built at compile time, so every lookup is
// lock-free and may run on any thread.
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gantrel::utility {

template <typename E>
struct CodedEnumRow
{
    E value;
    std::int32_t code;
    std::string_view name; // the constant's name, also its text
};

template <typename E, std::size_t N>
class CodedEnumTable
{
public:
    // fallback: the constant a code or name that no row has gives.
    constexpr CodedEnumTable(std::array<CodedEnumRow<E>, N> rows, E fallback) : m_rows(rows), m_fallback(fallback)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (static_cast<std::size_t>(m_rows[i].value) != i)
                throw "rows must be in declaration order"; // stops the constant evaluation
    }

    constexpr std::span<const CodedEnumRow<E>> rows() const { return m_rows; }
    constexpr E fallback() const { return m_fallback; }

    constexpr const CodedEnumRow<E> &row(E value) const
    {
        const auto i = static_cast<std::size_t>(value);
        return i < N ? m_rows[i] : m_rows[static_cast<std::size_t>(m_fallback)];
    }

    // The first constant in declaration order with that code (codes are unique in every
    // table), or the fallback.
    constexpr E byCode(std::int64_t code) const
    {
        for (const auto &r : m_rows)
            if (r.code == code)
                return r.value;
        return m_fallback;
    }

    // The first constant whose name equals the text ignoring case, or the fallback.
    E byNameIgnoringCase(QStringView text) const
    {
        for (const auto &r : m_rows)
            if (QLatin1StringView(r.name.data(), static_cast<qsizetype>(r.name.size())).compare(text, Qt::CaseInsensitive)
                == 0)
                return r.value;
        return m_fallback;
    }

    // The constant whose name equals the text exactly (letter case counts); any other text is
    // an std::invalid_argument naming the table.
    constexpr E valueOf(std::string_view text, std::string_view table) const
    {
        for (const auto &r : m_rows)
            if (r.name == text)
                return r.value;
        throw std::invalid_argument("No constant " + std::string(table) + "." + std::string(text));
    }

    constexpr std::string_view name(E value) const { return row(value).name; }

    constexpr std::array<E, N> values() const
    {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = m_rows[i].value;
        return out;
    }

    QString text(E value) const
    {
        const std::string_view n = row(value).name;
        return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
    }

private:
    std::array<CodedEnumRow<E>, N> m_rows;
    E m_fallback;
};

} // namespace gantrel::utility
