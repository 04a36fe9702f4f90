#pragma once
// Decides which progress fractions of a transfer reach a progress bar: a fraction passes when it
// is exactly 0.0 or 1.0, has grown by at least 0.01 since the last one passed, or falls below
// the last one passed (the next image). With Falls::ONLY_TO_ZERO a falling fraction passes only
// when it is 0.0 (the Torvel update windows, whose bars restart at 0). Anything else is dropped,
// so a bar gets about a hundred updates per transfer.
// Used from one reporting thread at a time; reset() before the next run.

namespace gantrel::core::controllers {

class ProgressThrottle
{
public:
    enum class Falls { SHOWN, ONLY_TO_ZERO };

    explicit ProgressThrottle(Falls falls = Falls::SHOWN) : m_falls(falls) {}

    // True when the fraction is to be shown; it is then remembered as the last one.
    bool pass(double fraction)
    {
        const bool falling = fraction < m_last && m_falls == Falls::SHOWN;
        if (falling || fraction == 1.0 || fraction == 0.0 || fraction - m_last >= 0.01 - 1e-12) {
            m_last = fraction;
            return true;
        }
        return false;
    }
    double last() const { return m_last; }
    void reset() { m_last = 0.0; }

private:
    Falls m_falls;
    double m_last = 0.0;
};

} // namespace gantrel::core::controllers
