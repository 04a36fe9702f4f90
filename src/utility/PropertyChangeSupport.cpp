#include "utility/PropertyChangeSupport.h"

#include "utility/OutputConsole.h"

#include <algorithm>
#include <array>
#include <exception>

namespace gantrel::utility {

namespace {

// The live listeners of one property, copied under the lock: the first few in place, so that
// firing for a handful of listeners (the usual case, once per decoded frame) allocates nothing.
struct Targets
{
    static constexpr std::size_t kInline = 4;
    std::array<std::shared_ptr<PropertyChangeListener>, kInline> first;
    std::vector<std::shared_ptr<PropertyChangeListener>> more;
    std::size_t count = 0;
};

template <typename Entries>
void collectInto(std::mutex& mutex, Entries& entries, const QString& propertyName, Targets& targets)
{
    std::lock_guard lock(mutex);
    std::erase_if(entries, [](const auto& e) { return e.listener.expired(); });
    for (const auto& e : entries) {
        if (e.propertyName && *e.propertyName != propertyName)
            continue;
        if (auto live = e.listener.lock()) {
            if (targets.count < Targets::kInline)
                targets.first[targets.count] = std::move(live);
            else
                targets.more.push_back(std::move(live));
            ++targets.count;
        }
    }
}

void deliver(const Targets& targets, const PropertyChangeEvent& event)
{
    const auto deliverOne = [&event](const std::shared_ptr<PropertyChangeListener>& listener) {
        try {
            listener->propertyChange(event);
        } catch (const std::exception& ex) {
            if (auto console = OutputConsole::instance())
                console->debugError(QStringLiteral("Listener of \"%1\" failed: %2")
                                        .arg(event.getPropertyName(), QString::fromUtf8(ex.what())));
        } catch (...) {
            if (auto console = OutputConsole::instance())
                console->debugError(QStringLiteral("Listener of \"%1\" failed").arg(event.getPropertyName()));
        }
    };
    for (std::size_t i = 0; i < std::min(targets.count, Targets::kInline); ++i)
        deliverOne(targets.first[i]);
    for (const auto& listener : targets.more)
        deliverOne(listener);
}

} // namespace


void PropertyChangeSupport::addPropertyChangeListener(const std::shared_ptr<PropertyChangeListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{listener, listener.get(), std::nullopt});
}

void PropertyChangeSupport::addPropertyChangeListener(const QString& propertyName,
                                                      const std::shared_ptr<PropertyChangeListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{listener, listener.get(), propertyName});
}

void PropertyChangeSupport::removePropertyChangeListener(const PropertyChangeListener* listener)
{
    remove(std::nullopt, listener);
}

void PropertyChangeSupport::removePropertyChangeListener(const QString& propertyName,
                                                         const PropertyChangeListener* listener)
{
    remove(propertyName, listener);
}

void PropertyChangeSupport::remove(const std::optional<QString>& propertyName, const PropertyChangeListener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.identity == listener && e.propertyName == propertyName;
    });
    if (it != m_entries.end())
        m_entries.erase(it);
}

bool PropertyChangeSupport::sameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    if (a.metaType() != b.metaType())
        return false;
    // "changed" fires false to true once per decoded answer: booleans are compared in place.
    if (a.metaType().id() == QMetaType::Bool)
        return *static_cast<const bool*>(a.constData()) == *static_cast<const bool*>(b.constData());
    return a == b;
}

void PropertyChangeSupport::firePropertyChange(const QString& propertyName, const QVariant& oldValue,
                                               const QVariant& newValue)
{
    // The listeners first: firing to nobody builds no event and compares nothing.
    Targets targets;
    collectInto(m_mutex, m_entries, propertyName, targets);
    if (targets.count == 0 || sameValue(oldValue, newValue))
        return;
    deliver(targets, PropertyChangeEvent(m_source, m_sourceType, propertyName, oldValue, newValue));
}

void PropertyChangeSupport::firePropertyChange(const PropertyChangeEvent& event)
{
    if (sameValue(event.getOldValue(), event.getNewValue()))
        return;
    Targets targets;
    collectInto(m_mutex, m_entries, event.getPropertyName(), targets);
    deliver(targets, event);
}

bool PropertyChangeSupport::hasListeners(const QString& propertyName) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return !e.listener.expired() && (!e.propertyName || *e.propertyName == propertyName);
    });
}

std::size_t PropertyChangeSupport::listenerCount() const
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [](const Entry& e) { return e.listener.expired(); });
    return m_entries.size();
}

} // namespace gantrel::utility
