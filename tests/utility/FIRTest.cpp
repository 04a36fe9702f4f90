/*
 * Feeds samples one by one into FIR, which keeps earlier inputs between calls, so the order of
 * calls decides each result.
 */
#include "utility/FIR.h"

#include <gtest/gtest.h>

#include <stdexcept>

using gantrel::utility::FIR;

namespace {

TEST(FIR, MovingAverageOfTwo)
{
    FIR filter({0.5, 0.5});
    EXPECT_EQ(filter.taps(), 2);
    // Earlier inputs count as zero: 0.5*2 + 0.5*0 = 1, then 0.5*4 + 0.5*2 = 3.
    EXPECT_DOUBLE_EQ(filter.getOutputSample(2), 1);
    EXPECT_DOUBLE_EQ(filter.getOutputSample(4), 3);
    EXPECT_DOUBLE_EQ(filter.getOutputSample(6), 5);
}

TEST(FIR, CoefficientsApplyNewestFirstAcrossTheWrap)
{
    // An impulse walks through the coefficients in order, also after the delay line wraps.
    FIR filter({1, 10, 100});
    const double inputs[] = {1, 0, 0, 0, 2, 0, 0};
    const double expected[] = {1, 10, 100, 0, 2, 20, 200};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(filter.getOutputSample(inputs[i]), expected[i]) << "sample " << i;
}

TEST(FIR, NoCoefficientsFailsOnFirstSample)
{
    FIR filter({});
    // Construction without coefficients succeeds; only the first sample throws.
    EXPECT_THROW(filter.getOutputSample(1), std::out_of_range);
}

} // namespace
