// The Quorra torque-sensor version field's rule.
#include "core/helpers/quorra/validators/QorTPVersionValidator.h"

#include <gtest/gtest.h>

using gantrel::core::helpers::validators::QorTPVersionValidator;

namespace {

struct Case
{
    const char16_t* text;
    bool valid;
};

} // namespace

TEST(QorTPVersionValidatorTest, VersionIsThreeDottedNumbers)
{
    const Case cases[] = {
        {u"1.2.3", true},   {u"10.0.15", true},  {u"1.2", false},    {u"1.2.3.4", false},
        {u"1..3", false},   {u"1.2.3.", false},  {u"a1.2.3", false}, {u"", false},
        {u".1.2.3", false}, {u"1.2.3\n", false}, {u"1.2.x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QorTPVersionValidator::isValid(QString::fromUtf16(c.text)), c.valid)
            << QString::fromUtf16(c.text).toStdString();
}
