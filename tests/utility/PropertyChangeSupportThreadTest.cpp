#include "utility/Observable.h"
#include "utility/Observer.h"
#include "utility/PropertyChangeListener.h"
#include "utility/SubscriptionGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace gantrel::utility;

namespace {

class Model : public Observable
{
};

class CountingObserver : public Observer
{
public:
    explicit CountingObserver(std::atomic<int>& total) : m_total(total) {}
    void update(Observable&) override
    {
        ++m_own; // touched only by the firing threads while this observer is alive
        m_total.fetch_add(1, std::memory_order_relaxed);
    }

private:
    std::atomic<int>& m_total;
    std::atomic<int> m_own{0};
};

} // namespace

// Firing threads race with threads that register, remove and destroy observers: every call must
// reach a live observer (ASan/TSan catch a dangling or racy one).
TEST(PropertyChangeSupportThreadTest, FiringRacesWithRegistrationAndDestruction)
{
    Model model;
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
    auto permanent = std::make_shared<CountingObserver>(total);
    model.addPropertyChangeListener(permanent);

    std::vector<std::thread> threads;
    for (int f = 0; f < 3; ++f)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                model.fireChanged();
        });
    for (int c = 0; c < 2; ++c)
        threads.emplace_back([&] {
            while (!stop.load()) {
                auto transient = std::make_shared<CountingObserver>(total);
                model.addPropertyChangeListener(transient);
                std::this_thread::yield();
                if (total.load() % 2 == 0)
                    model.removePropertyChangeListener(transient.get());
                transient.reset(); // destroyed while possibly registered
            }
        });
    for (int f = 0; f < 3; ++f)
        threads[static_cast<std::size_t>(f)].join();
    stop = true;
    for (std::size_t i = 3; i < threads.size(); ++i)
        threads[i].join();

    EXPECT_GE(total.load(), 3 * 2000); // the permanent observer saw every fire
}

// An owner whose listener runs through a gate goes while a notice is under way on another
// thread: closing the gate waits for that call to end, and nothing is called afterwards.
TEST(PropertyChangeSupportThreadTest, ClosingTheGateWaitsForTheCallUnderWay)
{
    Model model;
    auto gate = std::make_shared<SubscriptionGate>();
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    auto owned = std::make_unique<std::atomic<int>>(0); // what the owner's listener touches
    auto listener = PropertyChangeListener::throughGate(gate, [&, target = owned.get()](const PropertyChangeEvent&) {
        calls.fetch_add(1);
        inside = true;
        while (!release.load())
            std::this_thread::yield();
        target->fetch_add(1); // a dangling owner shows here under ASan
    });
    model.addPropertyChangeListener(listener);
    std::thread firing([&] { model.fireChanged(); });
    while (!inside.load())
        std::this_thread::yield();

    model.removePropertyChangeListener(listener.get()); // does not wait for the call under way
    std::atomic<bool> closed{false};
    std::thread closing([&] {
        gate->close();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed.load()) << "close returned while the call was still inside";
    release = true;
    closing.join();
    firing.join();
    EXPECT_TRUE(closed.load());
    owned.reset();

    model.addPropertyChangeListener(listener);
    model.fireChanged();
    EXPECT_EQ(calls.load(), 1) << "a closed gate lets no call through";
}
