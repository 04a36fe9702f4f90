// The calibrator's arithmetic against an independent Python reference (float32 narrowing
// through struct, rounding to 0.00001 with floor(x*1e5+0.5)).
#include "core/process/quorra/qorcalibration/AVZCalibrator.h"

#include "core/process/PythonOracle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gantrel::core::helpers::qor_ms_ts_calibration;
using gantrel::core::test::runPython;

namespace {

const QString kReference = QStringLiteral(R"(
import math, struct, sys
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
def r5(x): return math.floor(x * 100000 + 0.5) / 100000
T = [-20 + 5 * i for i in range(22)]
def nominal(t): return f32(r5(0.000527298 * t * t + (0.028107 * t - 0.94334)))
def table(off): return [f32(r5(((-0.94334 + off) + 0.028107 * t) + 0.000527298 * t * t)) for t in T]
def interp(p, q, x):
    if p[0] == q[0]: return p[1]
    m = (q[1] - p[1]) / (q[0] - p[0])
    return (p[1] - m * p[0]) + m * x
def at(v, t):
    for i in range(21):
        if T[i] <= t <= T[i + 1]: return interp((T[i], v[i]), (T[i + 1], v[i + 1]), t)
    return interp((T[0], v[0]), (T[21], v[21]), t)
def offset(v, avg, t): return math.floor((at(v, t) + avg - nominal(t)) * 10 + 0.5) / 10
for line in sys.stdin:
    kind, *a = line.split()
    a = [float(x) for x in a]
    if kind == 'table':
        v = table(a[0])
        print(' '.join(repr(x) for x in v), round((v[21] - v[0]) * 10000))
    elif kind == 'nominal':
        print(repr(nominal(a[0])))
    else:
        print(repr(offset(table(a[0]), a[1], a[2])), repr(at(table(a[0]), a[2])))
)");

DTCLog tableLog(double offset)
{
    DTCLog log;
    const auto values = AVZCalibrator::btcTable(offset);
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
        log.dtcLutValues[i] = values[i];
    return log;
}

} // namespace

TEST(AVZCalibratorMathTest, CurveTableAndOffsetMatchReference)
{
    const double offsets[] = {0.0, 0.3, -1.3, 2.5, 12.0, -7.7};
    const double temperatures[] = {-25.0, -20.0, 0.0, 17.3, 20.0, 36.6, 85.0, 90.0};
    const double averages[] = {0.0, 0.85, -0.4, 3.2};

    QByteArray input;
    for (double o : offsets)
        input += "table " + QByteArray::number(o, 'g', 17) + '\n';
    for (double t : temperatures)
        input += "nominal " + QByteArray::number(t, 'g', 17) + '\n';
    for (double o : offsets)
        for (double a : averages)
            for (double t : temperatures)
                input += "offset " + QByteArray::number(o, 'g', 17) + ' ' + QByteArray::number(a, 'g', 17) + ' '
                         + QByteArray::number(t, 'g', 17) + '\n';
    const QStringList out = runPython(kReference, input);
    ASSERT_EQ(out.size(), 6 + 8 + 6 * 4 * 8);

    int line = 0;
    for (double o : offsets) {
        const QStringList parts = out[line++].split(u' ');
        ASSERT_EQ(parts.size(), 23);
        const auto values = AVZCalibrator::btcTable(o);
        for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
            EXPECT_EQ(static_cast<double>(values[i]), parts[int(i)].toDouble()) << "offset " << o << " value " << i;
        EXPECT_EQ(parts[22], "65500") << "a written table reads back with BTC status ON";
        EXPECT_EQ(std::lround((double(values[21]) - double(values[0])) * 10000), 65500);
    }
    for (double t : temperatures)
        EXPECT_EQ(AVZCalibrator::nominalCurve(t), out[line++].toDouble()) << "t " << t;
    for (double o : offsets)
        for (double a : averages)
            for (double t : temperatures) {
                const QStringList parts = out[line++].split(u' ');
                const DTCLog table = tableLog(o);
                EXPECT_EQ(AVZCalibrator::calculateNewOffset(table, a, t), parts[0].toDouble())
                    << o << ' ' << a << ' ' << t;
                EXPECT_EQ(AVZCalibrator::interpolateTable(table, t), parts[1].toDouble()) << o << ' ' << t;
            }
}

TEST(AVZCalibratorMathTest, SegmentChoiceAndExtendedEndLine)
{
    DTCLog table;
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
        table.dtcLutValues[i] = static_cast<double>(i * i); // kinked, so segments differ
    // 20 degrees lies in 15..20 and 20..25; the first one holds it: its end value.
    EXPECT_EQ(AVZCalibrator::interpolateTable(table, 20.0), 64.0);
    EXPECT_EQ(AVZCalibrator::interpolateTable(table, 17.5), (49.0 + 64.0) / 2);
    // Outside -20..85 the line through both ends: 0 at -20, 441 at 85.
    const double slope = 441.0 / 105.0;
    EXPECT_NEAR(AVZCalibrator::interpolateTable(table, 90.0), 441.0 + 5.0 * slope, 1e-9);
    EXPECT_NEAR(AVZCalibrator::interpolateTable(table, -30.0), -10.0 * slope, 1e-9);
    EXPECT_TRUE(std::isnan(AVZCalibrator::interpolateTable(table, std::nan("")))) << "no segment holds NaN";
    EXPECT_EQ(AVZCalibrator::getLinearInterpolation({5.0, 3.0}, {5.0, 9.0}, 7.0), 3.0);
}
