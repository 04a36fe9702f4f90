#pragma once
// Base of the text-field validators: the validated control, an observable error flag, a message
// and an icon. A page re-evaluates it whenever the field's text changes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace gantrel::core::helpers::validators {

class ValidatorBase : public QObject
{
    Q_OBJECT
public:
    explicit ValidatorBase(QObject* parent = nullptr);
    ~ValidatorBase() override;

    void setSrcControl(QWidget* control) { m_srcControl = control; }
    QWidget* getSrcControl() const { return m_srcControl; }

    bool getHasErrors() const { return m_hasErrors; }
    const QString& getMessage() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }
    const QString& getIcon() const { return m_icon; }
    void setIcon(const QString& icon) { m_icon = icon; }

    // Evaluates the rule against the source control; subclasses override eval.
    void validate() { eval(); }
    virtual void eval() = 0;

signals:
    void hasErrorsChanged(bool hasErrors);

protected:
    void setHasErrors(bool hasErrors);
    // The source control's text when it is a text-input control, else no value.
    bool readText(QString& text) const;
    bool isTextInput() const;

private:
    QPointer<QWidget> m_srcControl;
    bool m_hasErrors = false;
    QString m_message;
    QString m_icon;
};

} // namespace gantrel::core::helpers::validators
