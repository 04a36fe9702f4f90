#pragma once
// One property-change notice: which property changed, its old and new value, and which object
// fired it.

#include <QString>
#include <QVariant>

#include <typeinfo>

namespace gantrel::utility {

class PropertyChangeEvent
{
public:
    // source: the object that fired (identity only; never owned). Use the template form so that
    // listeners can get the typed source back with sourceAs<T>().
    template <class T>
    PropertyChangeEvent(T* source, QString propertyName, QVariant oldValue, QVariant newValue)
        : PropertyChangeEvent(static_cast<const void*>(source), &typeid(T), std::move(propertyName),
                              std::move(oldValue), std::move(newValue))
    {
    }
    PropertyChangeEvent(const void* source, const std::type_info* sourceType, QString propertyName, QVariant oldValue,
                        QVariant newValue);

    const QString& getPropertyName() const { return m_propertyName; }
    // An invalid QVariant stands for an absent (null) value.
    const QVariant& getOldValue() const { return m_oldValue; }
    const QVariant& getNewValue() const { return m_newValue; }
    const void* getSource() const { return m_source; }
    const std::type_info* getSourceType() const { return m_sourceType; }

    // The source as the type it was fired with; nullptr when it was fired as another type.
    template <class T>
    T* sourceAs() const
    {
        if (m_sourceType == nullptr || *m_sourceType != typeid(T))
            return nullptr;
        return const_cast<T*>(static_cast<const T*>(m_source));
    }

private:
    const void* m_source = nullptr;
    const std::type_info* m_sourceType = nullptr;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
};

} // namespace gantrel::utility
