// The shared text-field validators: their rules as tables, and the error flag following a field.
#include "core/helpers/validators/ASCIISerialNumberValidator.h"
#include "core/helpers/validators/CustomLongValidator.h"
#include "core/helpers/validators/Unint8Validator.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace gantrel::core::helpers::validators;

namespace {

struct Case
{
    const char16_t* text;
    bool valid;
};

TEST(ValidatorBaseTest, AsciiSerialNumberRule)
{
    const QString thirty(30, u'A');
    EXPECT_TRUE(ASCIISerialNumberValidator::isValid(thirty, 30));
    EXPECT_FALSE(ASCIISerialNumberValidator::isValid(thirty + u'B', 30));
    EXPECT_FALSE(ASCIISerialNumberValidator::isValid(QString(), 30));
    EXPECT_FALSE(ASCIISerialNumberValidator::isValid(QStringLiteral("Caf\u00e9"), 30));
    EXPECT_FALSE(ASCIISerialNumberValidator::isValid(QString(QChar(0x80)), 30));
    EXPECT_TRUE(ASCIISerialNumberValidator::isValid(QStringLiteral("a\tb\x01"), 30));
    EXPECT_TRUE(ASCIISerialNumberValidator::isASCII(QString()));
    EXPECT_TRUE(ASCIISerialNumberValidator::isASCII(QString(QChar(0x7f))));
}

TEST(ValidatorBaseTest, CustomLongRule)
{
    const Case cases[] = {
        {u"65535", true},
        {u"0", true},
        {u"+5", true},
        {u"65536", false},
        {u"-1", false},
        {u" 5", false},
        {u"5 ", false},
        {u"5.0", false},
        {u"", false},
        {u"+", false},
        {u"-", false},
        {u"0x10", false},
        {u"99999999999999999999", false},
        {u"\u0665", false}, // a non-ASCII digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomLongValidator::isValid(QString::fromUtf16(c.text), 0, 65535), c.valid)
            << QString::fromUtf16(c.text).toStdString();
    // The full 64-bit range parses, one beyond does not.
    const auto min = std::numeric_limits<std::int64_t>::min();
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(CustomLongValidator::isValid(QStringLiteral("-9223372036854775808"), min, max));
    EXPECT_TRUE(CustomLongValidator::isValid(QStringLiteral("9223372036854775807"), min, max));
    EXPECT_FALSE(CustomLongValidator::isValid(QStringLiteral("9223372036854775808"), min, max));
    EXPECT_FALSE(CustomLongValidator::isValid(QStringLiteral("-9223372036854775809"), min, max));
}

TEST(ValidatorBaseTest, Uint8Rule)
{
    const Case cases[] = {
        {u"0", true},    {u"255", true},          {u"+7", true}, {u"256", false}, {u"-1", false},
        {u"abc", false}, {u"12345678901", false}, {u"", false},  {u"-0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unint8Validator::isValid(QString::fromUtf16(c.text)), c.valid)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(ValidatorBaseTest, ErrorFlagFollowsTheField)
{
    QLineEdit field;
    Unint8Validator validator;
    validator.setSrcControl(&field);
    QSignalSpy spy(&validator, &ValidatorBase::hasErrorsChanged);

    field.setText(QStringLiteral("300"));
    validator.validate();
    EXPECT_TRUE(validator.getHasErrors());
    field.setText(QStringLiteral("30"));
    validator.validate();
    EXPECT_FALSE(validator.getHasErrors());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(validator.getMessage().isEmpty());
}

TEST(ValidatorBaseTest, OtherControlsLeaveTheFlag)
{
    QLabel label(QStringLiteral("300"));
    Unint8Validator validator;
    validator.validate(); // no control at all
    EXPECT_FALSE(validator.getHasErrors());
    validator.setSrcControl(&label);
    validator.validate();
    EXPECT_FALSE(validator.getHasErrors());
}

} // namespace
