#pragma once
// A request set handed to a module: a reader part and/or a writer part, with the static
// operations that take values out and build read-back and write-back sets.
#include "quorra/parameters/Reader.h"
#include "quorra/parameters/Value.h"
#include "quorra/parameters/Writer.h"

#include <optional>

namespace gantrel::quorra::parameters {

class Parameters
{
public:
    Parameters() = default;
    explicit Parameters(Reader reader) : m_reader(std::move(reader)) {}
    explicit Parameters(Writer writer) : m_writer(std::move(writer)) {}
    Parameters(std::optional<Reader> reader, std::optional<Writer> writer)
        : m_reader(std::move(reader)), m_writer(std::move(writer))
    {
    }

    const Reader *getReader() const { return m_reader ? &*m_reader : nullptr; }
    Reader *getReader() { return m_reader ? &*m_reader : nullptr; }
    const Writer *getWriter() const { return m_writer ? &*m_writer : nullptr; }

    // The read value of a parameter; no value when absent or not answered.
    static Value getReadValue(const Parameters &set, const ReadableParameter *parameter);
    // The value the set's Writer holds for a parameter, decoded back from its pieces.
    static Value getWriteValue(const Parameters &set, const ReadableParameter *parameter);
    // A set that reads back every readable-and-writable parameter the given set writes.
    static Parameters toReadBack(const Parameters &set);
    // A set that writes back every readable-and-writable parameter the given set has read.
    static Parameters toWriteBack(const Parameters &set);
    // Whether every readable-and-writable parameter written reads back with the same value.
    static bool isWriteSuccessful(const Parameters &written, const Parameters &readBack);

private:
    std::optional<Reader> m_reader;
    std::optional<Writer> m_writer;
};

} // namespace gantrel::quorra::parameters
