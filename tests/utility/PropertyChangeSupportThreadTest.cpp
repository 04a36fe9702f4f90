#include "utility/Observable.h"
#include "utility/Observer.h"

#include <gtest/gtest.h>

#include <atomic>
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
