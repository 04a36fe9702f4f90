#include "core/helpers/validators/ValidatorBase.h"

#include <QLineEdit>

namespace gantrel::core::helpers::validators {

ValidatorBase::ValidatorBase(QObject* parent) : QObject(parent) {}

ValidatorBase::~ValidatorBase() = default;

void ValidatorBase::setHasErrors(bool hasErrors)
{
    if (m_hasErrors == hasErrors)
        return;
    m_hasErrors = hasErrors;
    emit hasErrorsChanged(hasErrors);
}

bool ValidatorBase::isTextInput() const
{
    return qobject_cast<QLineEdit*>(m_srcControl.data()) != nullptr;
}

bool ValidatorBase::readText(QString& text) const
{
    auto* field = qobject_cast<QLineEdit*>(m_srcControl.data());
    if (field == nullptr)
        return false;
    text = field->text();
    return true;
}

} // namespace gantrel::core::helpers::validators
