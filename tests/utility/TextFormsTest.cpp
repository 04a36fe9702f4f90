/*
 * Checks the texts made from doubles and from moments in time. Doubles must come out in the form
 * of Java's Double.toString; a fixed table covers the edges, and a Python process computes the
 * same form independently for thousands of random values. Dates are formatted from milliseconds
 * since the epoch with letter patterns, once in a zone passed as an argument and once in the
 * process's local zone, which ZoneScope switches through TZ.
 */
#include "utility/TextForms.h"

#include "ZoneScope.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <bit>
#include <cmath>
#include <limits>

using gantrel::utility::TextForms;
using gantrel::utility::test::ZoneScope;

namespace {

// Java's Double.toString form derived from Python's shortest repr, written independently.
const char* const kPythonOracle = R"PY(
import sys, struct
from decimal import Decimal
def java(x):
    if x != x: return "NaN"
    if x == float("inf"): return "Infinity"
    if x == float("-inf"): return "-Infinity"
    if x == 0: return "-0.0" if repr(x).startswith("-") else "0.0"
    sign, digits, exp = Decimal(repr(x)).as_tuple()
    sci = len(digits) + exp - 1
    ds = "".join(map(str, digits)).rstrip("0") or "0"
    if -3 <= sci < 7:
        if sci >= 0:
            text = ds[:sci + 1].ljust(sci + 1, "0") + "." + (ds[sci + 1:] or "0")
        else:
            text = "0." + "0" * (-sci - 1) + ds
    else:
        text = ds[0] + "." + (ds[1:] or "0") + "E" + str(sci)
    return ("-" if sign else "") + text
for line in sys.stdin:
    bits = int(line, 16)
    print(java(struct.unpack("<d", struct.pack("<Q", bits))[0]))
)PY";

} // namespace

// Plain notation holds from 0.001 up to, but not including, 10000000; outside that range one digit
// stands before the point and an exponent follows. So 0.001 stays as it is and 0.0009 becomes
// 9.0E-4, while 9999999.0 is plain and the next whole number is 1.0E7. At least one digit follows
// the point.
TEST(TextFormsTest, DoubleTextTable)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The smallest subnormal is pinned here because the Python oracle cannot vouch for it:
    // Python's shortest form is 5e-324, while the Java form keeps two digits, 4.9E-324. The sum
    // 0.1 + 0.2 needs all 17 digits to read back unchanged.
    const Case cases[] = {
        {25.0, "25.0"},
        {-3.5, "-3.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {0.001, "0.001"},
        {0.0009, "9.0E-4"},
        {1.0e-4, "1.0E-4"},
        {9999999.0, "9999999.0"},
        {1.0e7, "1.0E7"},
        {1.2e7, "1.2E7"},
        {12345678.0, "1.2345678E7"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0e23, "1.0E23"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::denorm_min(), "4.9E-324"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextForms::doubleText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(TextFormsTest, DoubleTextMatchesPythonOracleOnRandomValues)
{
    std::vector<double> values;
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 1500; ++i) // any bit pattern: every exponent, subnormals, NaN
        values.push_back(std::bit_cast<double>(rng->generate64()));
    for (int i = 0; i < 1500; ++i) // the range reports use, around the plain/exponent limits
        values.push_back((rng->generateDouble() - 0.5) * std::pow(10.0, rng->bounded(-6, 10)));
    for (int i = 0; i < 500; ++i) // values with few digits, as devices report them
        values.push_back(rng->bounded(-100000, 100000) / std::pow(10.0, rng->bounded(0, 5)));

    // Values travel as the hexadecimal of their bits, one per line, so no decimal conversion on
    // the way can hide a difference, and -0.0 and NaN survive.
    QByteArray input;
    for (double v : values)
        input += QByteArray::number(static_cast<qulonglong>(std::bit_cast<std::uint64_t>(v)), 16) + '\n';
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kPythonOracle});
    ASSERT_TRUE(python.waitForStarted());
    python.write(input);
    // The script reads until end of input; without closing the channel it would wait for more and
    // the wait below would time out.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The output ends with a newline, so keeping empty parts would give 3501 strings for 3500
    // values and fail the size check.
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(values.size()));
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString mine = TextForms::doubleText(values[i]);
        // The counter rises on each mismatch, but only the first ten are printed; the expectation
        // after the loop fails on the total.
        if (mine != expected[static_cast<qsizetype>(i)] && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(values[i]) << ": "
                          << mine.toStdString() << " vs " << expected[static_cast<qsizetype>(i)].toStdString();
        // And the text reads back as the same double.
        if (std::isfinite(values[i])) {
            EXPECT_EQ(std::strtod(mine.toLatin1().constData(), nullptr), values[i]);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// One moment is formatted for two zones, so a result that ignored the zone argument would fail in
// one of the columns. Berlin is one hour ahead of UTC in December.
TEST(TextFormsTest, DateTextsInAZone)
{
    // 17 December 2026, 19:59:05.042 in Berlin (18:59:05.042 UTC).
    const qint64 moment = QDateTime(QDate(2026, 12, 17), QTime(18, 59, 5, 42), QTimeZone::utc()).toMSecsSinceEpoch();
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    using P = TextForms::Pattern;
    struct Case
    {
        QString pattern;
        const char* berlin;
        const char* utc;
    };
    // The last two rows cover quoting and the rarer letters. Inside quotes a doubled quote gives
    // one apostrophe, as in o'clock; outside, it gives a literal quote around a formatted field.
    // For UTC, X and XXX print Z where the letter Z prints +0000. S is the millisecond count
    // padded on the left, so 42 ms gives 42 for S and 0042 for SSSS, not a decimal fraction.
    const Case cases[] = {
        {P::DAY_MONTH_YEAR, "17/12/2026", "17/12/2026"},
        {P::DAY_MONTH_YEAR_TAB_TIME, "17/12/2026\t19:59:05", "17/12/2026\t18:59:05"},
        {P::DAY_MONTH_YEAR_COMMA_TIME, "17/12/2026 , 19:59:05", "17/12/2026 , 18:59:05"},
        {P::DAY_MONTH_YEAR_COMMA_TIME_12H, "17/12/2026 , 07:59 PM", "17/12/2026 , 06:59 PM"},
        {P::DAY_MONTH_YEAR_TIME_MILLIS, "17/12/2026 19:59:05.042", "17/12/2026 18:59:05.042"},
        {P::DAY_MONTH_YEAR_TIME_COLON_MILLIS, "17/12/2026 19:59:05:042", "17/12/2026 18:59:05:042"},
        {P::DAY_MONTH_NAME_YEAR, "17 Dec 2026", "17 Dec 2026"},
        {P::DOTTED_DATE, "17.12.2026", "17.12.2026"},
        {P::DOTTED_SHORT_DATE_TIME, "17.12.26 19:59:05", "17.12.26 18:59:05"},
        {P::ISO_DATE, "2026-12-17", "2026-12-17"},
        {P::COMPACT_DATE, "261217", "261217"},
        {P::FILE_STAMP, "2026-12-17_19-59-05", "2026-12-17_18-59-05"},
        {P::TIME, "19:59:05", "18:59:05"},
        {P::HOURS_MINUTES, "19:59", "18:59"},
        {"EEEE d MMMM yyyy 'at' h 'o''clock' a, ''Z'' Z XXX X",
         "Thursday 17 December 2026 at 7 o'clock PM, '+0100' +0100 +01:00 +01",
         "Thursday 17 December 2026 at 6 o'clock PM, '+0000' +0000 Z Z"},
        {"k K S SSSS", "19 7 42 0042", "18 6 42 0042"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextForms::formatDateTime(moment, c.pattern, berlin), QString::fromUtf8(c.berlin))
            << c.pattern.toStdString();
        EXPECT_EQ(TextForms::formatDateTime(moment, c.pattern, QTimeZone::utc()), QString::fromUtf8(c.utc))
            << c.pattern.toStdString();
    }
    // A letter without a meaning and a quote left open are errors, not literal text.
    EXPECT_THROW(TextForms::formatDateTime(moment, u"yyyy-qq"), std::invalid_argument);
    EXPECT_THROW(TextForms::formatDateTime(moment, u"'open"), std::invalid_argument);
}

TEST(TextFormsTest, DateTextsInTheLocalZone)
{
    const qint64 summer = QDateTime(QDate(2021, 7, 15), QTime(10, 11, 12), QTimeZone::utc()).toMSecsSinceEpoch();
    {
        // The calls below pass no zone and so depend on TZ, which belongs to the whole process.
        // The block restores it before the next zone is set. In July Berlin is two hours ahead,
        // hence 12:11:12 for 10:11:12 UTC.
        ZoneScope zone("Europe/Berlin");
        EXPECT_EQ(TextForms::formatDateTime(summer, TextForms::Pattern::DATE_TO_STRING), "Thu Jul 15 12:11:12 CEST 2021");
        EXPECT_EQ(TextForms::formatDateTime(summer, u"HH:mm Z"), "12:11 +0200");
    }
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(TextForms::formatDateTime(summer, TextForms::Pattern::DATE_TO_STRING), "Thu Jul 15 10:11:12 UTC 2021");
    }
}
