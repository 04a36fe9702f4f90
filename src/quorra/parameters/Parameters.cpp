#include "quorra/parameters/Parameters.h"

#include "quorra/parameters/ReadableWritableParameter.h"

namespace gantrel::quorra::parameters {

Value Parameters::getReadValue(const Parameters &set, const ReadableParameter *parameter)
{
    if (parameter == nullptr || !set.m_reader)
        return {};
    const PieceMap *results = set.m_reader->results(*parameter);
    if (results == nullptr || results->empty())
        return {};
    return parameter->getValue(*results);
}

Value Parameters::getWriteValue(const Parameters &set, const ReadableParameter *parameter)
{
    if (parameter == nullptr || !set.m_writer)
        return {};
    const auto *writable = dynamic_cast<const WritableParameter *>(parameter);
    if (writable == nullptr)
        return {};
    const PieceMap *pieces = set.m_writer->pieces(*writable);
    if (pieces == nullptr || pieces->empty())
        return {};
    return parameter->getValue(*pieces);
}

Parameters Parameters::toReadBack(const Parameters &set)
{
    Reader reader;
    if (set.m_writer) {
        for (const auto &[p, pieces] : set.m_writer->entries()) {
            if (const auto *rw = dynamic_cast<const ReadableWritableParameter *>(p))
                reader.add(*rw);
        }
    }
    return Parameters(std::move(reader));
}

Parameters Parameters::toWriteBack(const Parameters &set)
{
    Writer writer;
    if (set.m_reader) {
        for (const auto &[p, results] : set.m_reader->entries()) {
            const auto *rw = dynamic_cast<const ReadableWritableParameter *>(p);
            if (rw == nullptr)
                continue;
            Value v = getReadValue(set, p);
            if (hasValue(v))
                writer.add(*rw, v);
        }
    }
    return Parameters(std::move(writer));
}

bool Parameters::isWriteSuccessful(const Parameters &written, const Parameters &readBack)
{
    if (!readBack.m_reader || !written.m_writer)
        return false;
    for (const auto &[p, pieces] : written.m_writer->entries()) {
        const auto *rw = dynamic_cast<const ReadableWritableParameter *>(p);
        if (rw == nullptr)
            continue;
        if (!readBack.m_reader->contains(*rw))
            return false;
        Value back = getReadValue(readBack, rw);
        if (!hasValue(back))
            return false;
        if (!(rw->getValue(pieces) == back))
            return false;
    }
    return true;
}

} // namespace gantrel::quorra::parameters
