#pragma once
// A finite-impulse-response filter over a circular delay line (the torque-sensor model's
// smoothing). Keeps state between samples: one thread at a time.
#include <vector>

namespace gantrel::utility {

class FIR
{
public:
    // Taps is the number of coefficients; the delay line starts at 0. The coefficients are
    // copied (the system builds each filter from a fixed table, so nothing is shared).
    explicit FIR(std::vector<double> coefficients);

    // Stores the input in the delay line and returns sum(coefficient[i] * delay[w - i]),
    // added for i from 0 up in double precision. Throws std::out_of_range without
    // coefficients.
    double getOutputSample(double input);

    int taps() const noexcept { return static_cast<int>(m_coefficients.size()); }

private:
    std::vector<double> m_coefficients;
    std::vector<double> m_delay;
    int m_writeIndex = 0;
};

} // namespace gantrel::utility
