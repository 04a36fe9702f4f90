#include "kovanta/parameters/Parameters.h"

namespace gantrel::kovanta::parameters {

Value Parameters::getReadValue(const ReadableParameter *parameter) const
{
    if (parameter == nullptr || !m_reader || m_reader->getToRead().empty())
        return {};
    return m_reader->getValue(*parameter);
}

} // namespace gantrel::kovanta::parameters
