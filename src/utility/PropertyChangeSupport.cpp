#include "utility/PropertyChangeSupport.h"

#include "utility/OutputConsole.h"

#include <algorithm>
#include <exception>
#include <new>

namespace gantrel::utility {

namespace {

// The live listeners of one property, copied under the lock: the first few in place, so that
// firing for a handful of listeners (the usual case, once per decoded frame) allocates nothing.
// The places are raw storage, so that an empty set costs no clearing and no destruction.
class Targets
{
public:
    using Listener = std::shared_ptr<PropertyChangeListener>;
    static constexpr std::size_t kInline = 4;

    Targets() = default;
    Targets(const Targets&) = delete;
    Targets& operator=(const Targets&) = delete;
    ~Targets()
    {
        for (std::size_t i = 0; i < std::min(m_count, kInline); ++i)
            slot(i)->~Listener();
    }

    void add(Listener&& listener)
    {
        if (m_count < kInline)
            new (m_first + m_count * sizeof(Listener)) Listener(std::move(listener));
        else
            m_more.push_back(std::move(listener));
        ++m_count;
    }
    std::size_t size() const { return m_count; }
    template <typename Call>
    void forEach(const Call& call) const
    {
        for (std::size_t i = 0; i < std::min(m_count, kInline); ++i)
            call(*slot(i));
        for (const Listener& listener : m_more)
            call(listener);
    }

private:
    Listener* slot(std::size_t i) const
    {
        return std::launder(reinterpret_cast<Listener*>(const_cast<unsigned char*>(m_first) + i * sizeof(Listener)));
    }

    alignas(Listener) unsigned char m_first[kInline * sizeof(Listener)];
    std::size_t m_count = 0;
    std::vector<Listener> m_more;
};

// One pass under the lock: drops the destroyed listeners, keeping the order of the others, and
// takes a reference to each live one of the property.
template <typename Entries>
void collectInto(std::mutex& mutex, Entries& entries, std::atomic<std::size_t>& registrations,
                 const QString& propertyName, Targets& targets)
{
    std::lock_guard lock(mutex);
    auto kept = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->listener.expired())
            continue;
        if (kept != it)
            *kept = std::move(*it);
        const auto& e = *kept++;
        if (e.propertyName && *e.propertyName != propertyName)
            continue;
        if (auto live = e.listener.lock())
            targets.add(std::move(live));
    }
    if (kept != entries.end()) {
        entries.erase(kept, entries.end());
        registrations.store(entries.size(), std::memory_order_release);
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
    targets.forEach(deliverOne);
}

} // namespace

void PropertyChangeSupport::addPropertyChangeListener(const std::shared_ptr<PropertyChangeListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{listener, listener.get(), std::nullopt});
    m_registrations.store(m_entries.size(), std::memory_order_release);
}

void PropertyChangeSupport::addPropertyChangeListener(const QString& propertyName,
                                                      const std::shared_ptr<PropertyChangeListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry{listener, listener.get(), propertyName});
    m_registrations.store(m_entries.size(), std::memory_order_release);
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
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.identity == listener && e.propertyName == propertyName; });
    if (it != m_entries.end()) {
        m_entries.erase(it);
        m_registrations.store(m_entries.size(), std::memory_order_release);
    }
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
    if (m_registrations.load(std::memory_order_acquire) == 0)
        return;
    Targets targets;
    collectInto(m_mutex, m_entries, m_registrations, propertyName, targets);
    if (targets.size() == 0 || sameValue(oldValue, newValue))
        return;
    deliver(targets, PropertyChangeEvent(m_source, m_sourceType, propertyName, oldValue, newValue));
}

void PropertyChangeSupport::firePropertyChange(const PropertyChangeEvent& event)
{
    if (m_registrations.load(std::memory_order_acquire) == 0 || sameValue(event.getOldValue(), event.getNewValue()))
        return;
    fireDistinct(event);
}

void PropertyChangeSupport::fireDistinct(const PropertyChangeEvent& event)
{
    Targets targets;
    collectInto(m_mutex, m_entries, m_registrations, event.getPropertyName(), targets);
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
    m_registrations.store(m_entries.size(), std::memory_order_release);
    return m_entries.size();
}

} // namespace gantrel::utility
