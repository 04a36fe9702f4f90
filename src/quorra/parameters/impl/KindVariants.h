#pragma once
// The variants of a value kind: the kind plus the typed-parameter interface it implements.
// A kind provides params(), decode(answers), encodePieces(value), encodeExecute(value),
// firstParam() and name() as far as its variants need them.
#include "quorra/parameters/ExecutableParameter.h"
#include "quorra/parameters/ReadableWritableParameter.h"

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace gantrel::quorra::parameters::impl {

template <typename Kind>
class ReadableOf : public ReadableParameter
{
public:
    template <typename... Args>
    explicit ReadableOf(Args &&...args) : m_kind(std::forward<Args>(args)...)
    {
    }
    // Kinds built over a list of pieces, given one by one.
    ReadableOf(
        std::initializer_list<const Param *> pieces) requires std::is_constructible_v<Kind, std::vector<const Param *>>
        : m_kind(std::vector<const Param *>(pieces))
    {
    }
    std::string_view name() const override { return m_kind.name(); }
    std::vector<const Param *> getParams() const override { return m_kind.params(); }
    Value getValue(const PieceMap &answers) const override { return m_kind.decode(answers); }
    const Kind &kind() const { return m_kind; }

private:
    Kind m_kind;
};

template <typename Kind>
class ReadableWritableOf : public ReadableWritableParameter
{
public:
    template <typename... Args>
    explicit ReadableWritableOf(Args &&...args) : m_kind(std::forward<Args>(args)...)
    {
    }
    // Kinds built over a list of pieces, given one by one.
    ReadableWritableOf(
        std::initializer_list<const Param *> pieces) requires std::is_constructible_v<Kind, std::vector<const Param *>>
        : m_kind(std::vector<const Param *>(pieces))
    {
    }
    std::string_view name() const override { return m_kind.name(); }
    std::vector<const Param *> getParams() const override { return m_kind.params(); }
    Value getValue(const PieceMap &answers) const override { return m_kind.decode(answers); }
    PieceMap getPieces(const Value &value) const override { return m_kind.encodePieces(value); }
    const Kind &kind() const { return m_kind; }

private:
    Kind m_kind;
};

template <typename Kind>
class WritableOf : public WritableParameter
{
public:
    template <typename... Args>
    explicit WritableOf(Args &&...args) : m_kind(std::forward<Args>(args)...)
    {
    }
    // Kinds built over a list of pieces, given one by one.
    WritableOf(
        std::initializer_list<const Param *> pieces) requires std::is_constructible_v<Kind, std::vector<const Param *>>
        : m_kind(std::vector<const Param *>(pieces))
    {
    }
    std::string_view name() const override { return m_kind.name(); }
    PieceMap getPieces(const Value &value) const override { return m_kind.encodePieces(value); }
    const Kind &kind() const { return m_kind; }

private:
    Kind m_kind;
};

template <typename Kind>
class ExecutableOf : public ExecutableParameter
{
public:
    template <typename... Args>
    explicit ExecutableOf(Args &&...args) : m_kind(std::forward<Args>(args)...)
    {
    }
    std::string_view name() const override { return m_kind.name(); }
    const Param &getParam() const override { return m_kind.firstParam(); }
    PieceValues encode(const Value &value) const override { return m_kind.encodeExecute(value); }
    const Kind &kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace gantrel::quorra::parameters::impl
