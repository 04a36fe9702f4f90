/*
 * Checks which signal values three filters let through, how they describe themselves, and which
 * bounds the number filter accepts. Small factory functions build the filters, and a table pairs
 * each factory with a value and the expected answer for one parameterized test. The table
 * contrasts two ideas of equality: the choice filter needs the same type as well as the same
 * value, while the number filter compares any of the tested numeric types by amount.
 */
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace gantrel::core::helpers::filter_utility;

namespace {

enum class Severity { INFO, WARNING, ERROR };
// Shares constant names and ordinals with Severity, so that a constant can differ by its enum
// type.
enum class OtherEnum { INFO, WARNING };

// The text travels with the constant and is what a description prints for it.
SignalValue severity(Severity s, const char *text)
{
    return SignalValue::EnumConstant::of(s, QString::fromLatin1(text));
}

// Holds a factory rather than a filter, so the filter is built inside the running test and not
// while the table is set up.
struct Case
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *label;
    std::function<std::shared_ptr<SignalFilter>()> filter;
    SignalValue value;
    bool passes;
};

std::shared_ptr<SignalFilter> booleanTrue()
{
    return std::make_shared<BooleanSignalFilter>(QStringLiteral("State"), true);
}
std::shared_ptr<SignalFilter> twoTexts()
{
    return std::make_shared<MultiChoiceFilter>(QStringLiteral("EventCode"),
                                               QList<SignalValue>{QStringLiteral("6XX101"), QStringLiteral("6XX102")});
}
// With no choice selected nothing is let through; an empty list does not mean no restriction.
std::shared_ptr<SignalFilter> noChoice()
{
    return std::make_shared<MultiChoiceFilter>(QStringLiteral("State"), QList<SignalValue>{});
}
std::shared_ptr<SignalFilter> longChoices()
{
    return std::make_shared<MultiChoiceFilter>(QStringLiteral("Ticks"),
                                               QList<SignalValue>{std::int64_t{5}, std::int64_t{7}});
}
std::shared_ptr<SignalFilter> intChoices()
{
    return std::make_shared<MultiChoiceFilter>(QStringLiteral("Status"), QList<SignalValue>{std::int32_t{5}});
}
std::shared_ptr<SignalFilter> severityChoice()
{
    return std::make_shared<MultiChoiceFilter>(QStringLiteral("Severity"),
                                               QList<SignalValue>{severity(Severity::ERROR, "ERROR")});
}
std::shared_ptr<SignalFilter> oneToOne()
{
    return std::make_shared<NumberSignalFilter>(QStringLiteral("Speed"), std::int32_t{1}, std::int32_t{1});
}
// Lower bound 5 and upper bound 1 are accepted by the constructor, but no value satisfies both, so
// 3 and even 5 are refused.
std::shared_ptr<SignalFilter> reversed()
{
    return std::make_shared<NumberSignalFilter>(QStringLiteral("Speed"), std::int32_t{5}, std::int32_t{1});
}
std::shared_ptr<SignalFilter> beyond2To53()
{
    // 2^53 + 1 is not a double; as a bound it rounds to 2^53.
    return std::make_shared<NumberSignalFilter>(QStringLiteral("Date"), std::int64_t{(1LL << 53) + 1},
                                                std::int64_t{(1LL << 53) + 1});
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the label instead of raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

class SignalFilterCases : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(SignalFilterCases, Validate)
{
    EXPECT_EQ(GetParam().filter()->validate(GetParam().value), GetParam().passes);
}

// A few rows guard less obvious rules. An int32 5 does not match the int64 choice 5, nor does the
// double 5.0. A constant of another enum is refused although its text is also ERROR. NaN fails
// both comparisons, so a check written as neither below nor above would wrongly pass it. For the
// large bounds, 2^53 + 1 rounds to 2^53 on both sides and passes, while 2^53 - 1 is exact as a
// double and falls below.
INSTANTIATE_TEST_SUITE_P(
    Filters, SignalFilterCases,
    testing::Values(
        Case{"boolTrue", booleanTrue, true, true}, Case{"boolFalse", booleanTrue, false, false},
        Case{"boolRefusesText", booleanTrue, QStringLiteral("true"), false},
        Case{"boolRefusesOne", booleanTrue, std::int32_t{1}, false},
        Case{"boolRefusesAbsent", booleanTrue, SignalValue(), false},
        Case{"choiceFirstText", twoTexts, QStringLiteral("6XX101"), true},
        Case{"choiceSecondText", twoTexts, QStringLiteral("6XX102"), true},
        Case{"choiceOtherText", twoTexts, QStringLiteral("6XX103"), false},
        Case{"choiceTextIsCaseExact", twoTexts, QStringLiteral("6xx101"), false},
        Case{"choiceRefusesAbsent", twoTexts, SignalValue(), false},
        Case{"emptyChoiceRefusesText", noChoice, QStringLiteral("x"), false},
        Case{"emptyChoiceRefusesBool", noChoice, true, false},
        Case{"longChoicePassesLong", longChoices, std::int64_t{7}, true},
        Case{"longChoiceRefusesInt", longChoices, std::int32_t{5}, false},
        Case{"longChoiceRefusesDouble", longChoices, 5.0, false},
        Case{"intChoiceRefusesLong", intChoices, std::int64_t{5}, false},
        Case{"intChoicePassesInt", intChoices, std::int32_t{5}, true},
        Case{"enumPassesItself", severityChoice, severity(Severity::ERROR, "ERROR"), true},
        Case{"enumRefusesOtherConstant", severityChoice, severity(Severity::INFO, "INFO"), false},
        Case{"enumRefusesItsName", severityChoice, QStringLiteral("ERROR"), false},
        Case{"enumRefusesOrdinal", severityChoice, std::int32_t{2}, false},
        Case{"enumRefusesOtherEnumSameOrdinal", severityChoice,
             SignalValue::EnumConstant::of(OtherEnum::WARNING, QStringLiteral("ERROR")), false},
        Case{"numberPassesOne", oneToOne, std::int32_t{1}, true}, Case{"numberPassesOneDouble", oneToOne, 1.0, true},
        Case{"numberPassesOneLong", oneToOne, std::int64_t{1}, true},
        Case{"numberRefusesBelow", oneToOne, 0.999, false}, Case{"numberRefusesAbove", oneToOne, 1.0000001, false},
        Case{"numberRefusesNaN", oneToOne, std::numeric_limits<double>::quiet_NaN(), false},
        Case{"numberRefusesDigitsText", oneToOne, QStringLiteral("1"), false},
        Case{"numberRefusesBool", oneToOne, true, false}, Case{"numberRefusesAbsent", oneToOne, SignalValue(), false},
        Case{"reversedRefusesInside", reversed, std::int32_t{3}, false},
        Case{"reversedRefusesBound", reversed, std::int32_t{5}, false},
        Case{"beyond2To53RoundsValue", beyond2To53, std::int64_t{1LL << 53}, true},
        Case{"beyond2To53RoundsBothSides", beyond2To53, std::int64_t{(1LL << 53) + 1}, true},
        Case{"beyond2To53Neighbour", beyond2To53, std::int64_t{(1LL << 53) - 1}, false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.label); });

TEST(SignalFiltersTest, DescriptionsAndNames)
{
    EXPECT_EQ(BooleanSignalFilter(QStringLiteral("State"), true).getDescription(), QStringLiteral("State: true"));
    EXPECT_EQ(BooleanSignalFilter(QStringLiteral("Active"), false).getDescription(), QStringLiteral("Active: false"));
    EXPECT_EQ(twoTexts()->getDescription(), QStringLiteral("EventCode: 6XX101, 6XX102"));
    // An empty choice still prints the name, colon and space, so the text ends in a blank.
    EXPECT_EQ(noChoice()->getDescription(), QStringLiteral("State: "));
    // Each value is printed by its own type: an enum by its text, an integer without decimals, a
    // bool as a word.
    EXPECT_EQ(MultiChoiceFilter(QStringLiteral("Mixed"),
                                {severity(Severity::WARNING, "WARNING"), std::int64_t{42}, 2.5, true})
                  .getDescription(),
              QStringLiteral("Mixed: WARNING, 42, 2.5, true"));
    EXPECT_EQ(NumberSignalFilter(QStringLiteral("Date"), std::int32_t{0}, std::int32_t{100}).getDescription(),
              QStringLiteral("0 <= Date <= 100"));
    // The bounds keep their own types in the text, so a double zero shows as 0.0 beside a plain
    // 25.
    EXPECT_EQ(NumberSignalFilter(QStringLiteral("Speed"), 0.0, std::int64_t{25}).getDescription(),
              QStringLiteral("0.0 <= Speed <= 25"));
    // Doubles turn to exponent form at 1E7 and for small values such as 0.00025. Reversed bounds
    // are described in the order given.
    EXPECT_EQ(NumberSignalFilter(QStringLiteral("Ticks"), 1.0e7, 2.5e-4).getDescription(),
              QStringLiteral("1.0E7 <= Ticks <= 2.5E-4"));

    EXPECT_EQ(booleanTrue()->getName(), QStringLiteral("State"));
    EXPECT_EQ(twoTexts()->getName(), QStringLiteral("EventCode"));
    EXPECT_EQ(oneToOne()->getName(), QStringLiteral("Speed"));
}

TEST(SignalFiltersTest, NumberFilterNeedsNumericBounds)
{
    // Text is refused as a bound even when it holds digits. The two lines cover the lower and the
    // upper bound separately, and the failure comes at construction, before validate can be
    // called.
    EXPECT_THROW(NumberSignalFilter(QStringLiteral("X"), QStringLiteral("1"), std::int32_t{2}), std::invalid_argument);
    EXPECT_THROW(NumberSignalFilter(QStringLiteral("X"), std::int32_t{1}, SignalValue()), std::invalid_argument);
}
