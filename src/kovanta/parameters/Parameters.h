#pragma once
// What a batch read hands to its subscribers: the read list whose results it gives out (may be
// absent), and the values taken out of it.
#include "kovanta/parameters/Reader.h"

#include <optional>

namespace gantrel::kovanta::parameters {

class Parameters
{
public:
    Parameters() = default;
    explicit Parameters(std::optional<Reader> reader) : m_reader(std::move(reader)) {}

    // The read list; nullptr when absent.
    const Reader *getReader() const { return m_reader ? &*m_reader : nullptr; }
    Reader *getReader() { return m_reader ? &*m_reader : nullptr; }

    // No value when the parameter or the read list is absent or the list has nothing to read;
    // otherwise what the list's getValue gives.
    Value getReadValue(const ReadableParameter *parameter) const;
    Value getReadValue(const ReadableParameter &parameter) const { return getReadValue(&parameter); }
    // The same as the parameter's own value type.
    template <typename P>
    requires std::derived_from<P, ReadableParameter> && requires { typename P::ValueType; }
    std::optional<typename P::ValueType> getReadValue(const P &parameter) const
    {
        if (!m_reader || m_reader->getToRead().empty())
            return std::nullopt;
        return m_reader->getValue(parameter);
    }

private:
    std::optional<Reader> m_reader;
};

} // namespace gantrel::kovanta::parameters
