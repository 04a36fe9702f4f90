#include "core/helpers/quorra/validators/QorTPVersionValidator.h"

#include <QRegularExpression>

namespace gantrel::core::helpers::validators {

QorTPVersionValidator::QorTPVersionValidator(QObject* parent) : ValidatorBase(parent) {}

void QorTPVersionValidator::eval()
{
    if (isTextInput())
        evalTexttextFieldValue();
}

void QorTPVersionValidator::evalTexttextFieldValue()
{
    QString text;
    setHasErrors(!readText(text) || !isValid(text));
}

bool QorTPVersionValidator::isValid(const QString& text)
{
    // The whole text must match; digits are ASCII only, as the pattern's \d means there.
    static const QRegularExpression pattern(QStringLiteral(R"(\A(?!\.)([0-9]+(\.[0-9]+)(\.[0-9]+))(?![0-9.])\z)"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

} // namespace gantrel::core::helpers::validators
