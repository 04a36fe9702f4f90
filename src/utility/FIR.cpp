#include "utility/FIR.h"

#include <stdexcept>

namespace gantrel::utility {

FIR::FIR(std::vector<double> coefficients)
    : m_coefficients(std::move(coefficients)), m_delay(m_coefficients.size(), 0.0)
{
}

double FIR::getOutputSample(double input)
{
    const int taps = this->taps();
    if (taps == 0)
        throw std::out_of_range("FIR: index 0 out of range for length 0");
    m_delay[m_writeIndex] = input;
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        int index = (m_writeIndex - i) % taps;
        if (index < 0)
            index += taps;
        sum += m_coefficients[i] * m_delay[index];
    }
    if (++m_writeIndex == taps)
        m_writeIndex = 0;
    return sum;
}

} // namespace gantrel::utility
