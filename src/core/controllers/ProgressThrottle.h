#pragma once
// Decides which progress fractions of a transfer reach a progress bar: a fraction passes when it
// falls below the last one passed (the next image), is exactly 0.0 or 1.0, or has grown by at
// least 0.01; anything else is dropped, so a bar gets about a hundred updates per transfer.
// Used from one reporting thread at a time; reset() before the next run.

namespace gantrel::core::controllers {

class ProgressThrottle
{
public:
    // True when the fraction is to be shown; it is then remembered as the last one.
    bool pass(double fraction)
    {
        if (fraction < m_last || fraction == 1.0 || fraction == 0.0 || fraction - m_last >= 0.01 - 1e-12) {
            m_last = fraction;
            return true;
        }
        return false;
    }
    double last() const { return m_last; }
    void reset() { m_last = 0.0; }

private:
    double m_last = 0.0;
};

} // namespace gantrel::core::controllers
