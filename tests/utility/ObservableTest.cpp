#include "utility/Observable.h"
#include "utility/Observer.h"
#include "utility/PropertyChangeSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace gantrel::utility;

namespace {

class Model : public Observable
{
public:
    void setLevel(int level)
    {
        const int old = m_level;
        m_level = level;
        firePropertyChange("level", old, level);
    }
    std::size_t listeners() { return changeSupport().listenerCount(); }

private:
    int m_level = 0;
};

class CountingObserver : public Observer
{
public:
    void update(Observable& observable) override
    {
        ++updates;
        last = &observable;
    }
    int updates = 0;
    Observable* last = nullptr;
};

} // namespace

TEST(ObservableTest, ObserverGetsOneUpdatePerFireUntilRemoved)
{
    Model model;
    auto observer = std::make_shared<CountingObserver>();
    model.addPropertyChangeListener(observer);
    model.fireChanged();
    model.fireChanged();
    EXPECT_EQ(observer->updates, 2);
    EXPECT_EQ(observer->last, &model);

    model.removePropertyChangeListener(observer.get());
    model.fireChanged();
    EXPECT_EQ(observer->updates, 2);
}

TEST(ObservableTest, OnlyChangedTrueCallsUpdate)
{
    int dummy = 0;
    CountingObserver observer;
    observer.propertyChange(PropertyChangeEvent(&dummy, "changed", false, false));
    observer.propertyChange(PropertyChangeEvent(&dummy, "level", false, true));
    EXPECT_EQ(observer.updates, 0);
    // A "changed" notice from something that is not an Observable is a type error.
    EXPECT_THROW(observer.propertyChange(PropertyChangeEvent(&dummy, "changed", false, true)), std::bad_cast);

    Model model;
    model.setLevel(3); // a named property is no "changed" notice
    auto registered = std::make_shared<CountingObserver>();
    model.addPropertyChangeListener(registered);
    model.setLevel(4);
    EXPECT_EQ(registered->updates, 0);
}

TEST(ObservableTest, DestroyedObserverIsNeverCalled)
{
    Model model;
    auto observer = std::make_shared<CountingObserver>();
    model.addPropertyChangeListener(observer);
    observer.reset();
    model.fireChanged(); // would crash under ASan if the list kept a dangling pointer
    EXPECT_EQ(model.listeners(), 0u);
}

TEST(PropertyChangeSupportTest, EqualValuesDoNotFireAbsentOnesDo)
{
    int source = 0;
    PropertyChangeSupport support(&source);
    QStringList log;
    auto listener = PropertyChangeListener::fromFunction([&](const PropertyChangeEvent& e) {
        log << e.getPropertyName() + "=" + e.getNewValue().toString();
        EXPECT_EQ(e.sourceAs<int>(), &source);
        EXPECT_EQ(e.sourceAs<double>(), nullptr);
    });
    support.addPropertyChangeListener(listener);

    support.firePropertyChange("a", 1, 1);                       // equal: nothing
    support.firePropertyChange("b", 1, 2);                       // fires
    support.firePropertyChange("c", QVariant(), QVariant());     // both absent: fires, as Java does
    support.firePropertyChange("d", QVariant(), 5);              // fires
    support.firePropertyChange("e", QVariant(5), QVariant(5LL)); // other type: fires
    support.firePropertyChange("f", QString("x"), QString("x"));
    EXPECT_EQ(log, (QStringList{"b=2", "c=", "d=5", "e=5"}));
}

TEST(PropertyChangeSupportTest, NamedListenersOrderAndFailures)
{
    int source = 0;
    PropertyChangeSupport support(&source);
    QStringList log;
    auto all =
        PropertyChangeListener::fromFunction([&](const PropertyChangeEvent& e) { log << "all:" + e.getPropertyName(); });
    auto state = PropertyChangeListener::fromFunction(
        [&](const PropertyChangeEvent& e) { log << "state:" + e.getPropertyName(); });
    auto failing = PropertyChangeListener::fromFunction([&](const PropertyChangeEvent&) {
        log << "fail";
        throw std::runtime_error("boom");
    });
    support.addPropertyChangeListener(failing);
    support.addPropertyChangeListener("state", state);
    support.addPropertyChangeListener(all);

    EXPECT_TRUE(support.hasListeners("state"));
    support.firePropertyChange("state", 1, 2);
    support.firePropertyChange("progress", 1, 2);
    EXPECT_EQ(log, (QStringList{"fail", "state:state", "all:state", "fail", "all:progress"}));

    log.clear();
    support.removePropertyChangeListener(failing.get());
    support.removePropertyChangeListener(state.get()); // registered by name: stays
    support.firePropertyChange("state", 2, 3);
    EXPECT_EQ(log, (QStringList{"state:state", "all:state"}));
    support.removePropertyChangeListener("state", state.get());
    log.clear();
    support.firePropertyChange("state", 3, 4);
    EXPECT_EQ(log, QStringList{"all:state"});
}

TEST(PropertyChangeSupportTest, ListenerMayChangeTheListDuringAFire)
{
    int source = 0;
    PropertyChangeSupport support(&source);
    QStringList log;
    std::shared_ptr<PropertyChangeListener> second;
    std::shared_ptr<PropertyChangeListener> first = PropertyChangeListener::fromFunction([&](const PropertyChangeEvent&) {
        log << "first";
        support.removePropertyChangeListener(first.get());
        support.removePropertyChangeListener(second.get()); // already copied: still called this time
    });
    second = PropertyChangeListener::fromFunction([&](const PropertyChangeEvent&) { log << "second"; });
    support.addPropertyChangeListener(first);
    support.addPropertyChangeListener(second);
    support.firePropertyChange("x", 1, 2);
    support.firePropertyChange("x", 2, 3);
    EXPECT_EQ(log, (QStringList{"first", "second"}));
}

// Whatever the list went through (destroyed listeners dropped by a fire, removals, a listener
// registered from inside a call), a registration made before a fire is called by it, with the
// one "changed" notice of the object.
TEST(ObservableTest, EveryRegistrationMadeBeforeAFireIsCalledByIt)
{
    Model model;
    QStringList log;
    const auto recorder = [&](const char* name) {
        return PropertyChangeListener::fromFunction([&log, &model, name](const PropertyChangeEvent& e) {
            EXPECT_EQ(e.getPropertyName(), Observable::CHANGED);
            EXPECT_EQ(e.getOldValue(), QVariant(false));
            EXPECT_EQ(e.getNewValue(), QVariant(true));
            EXPECT_EQ(e.sourceAs<Observable>(), &model);
            log << QString::fromLatin1(name);
        });
    };
    model.fireChanged(); // nobody registered

    auto first = recorder("first");
    model.addPropertyChangeListener(first);
    first.reset();
    model.fireChanged(); // drops the destroyed one: the list is empty again
    EXPECT_EQ(model.listeners(), 0u);

    const auto second = recorder("second");
    model.addPropertyChangeListener(second);
    model.fireChanged();
    model.removePropertyChangeListener(second.get());
    model.fireChanged();

    const auto level = recorder("level");
    model.addPropertyChangeListener("level", level); // another property: not called
    std::shared_ptr<PropertyChangeListener> late = recorder("late");
    const auto adding = PropertyChangeListener::fromFunction([&](const PropertyChangeEvent&) {
        log << "adding";
        model.addPropertyChangeListener(late);
    });
    model.addPropertyChangeListener(adding);
    model.fireChanged(); // "late" registered during this fire: called by the next
    model.removePropertyChangeListener(adding.get());
    model.fireChanged();
    EXPECT_EQ(log, (QStringList{"second", "adding", "late"}));
}
