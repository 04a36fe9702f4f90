#include "basic/controllers/brenna/TorvelFaultCollection.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/DiagnosisTaskContext.h"
#include "utility/OutputConsole.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace gantrel::basic::controllers {

using arvion::torvel::properties::BMSErrorRowPerFlag;
using arvion::torvel::properties::Fault;

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Items by number, the time of the last one and the last announced count.
template <typename Item>
struct Collected
{
    std::mutex mutex;
    std::map<std::int32_t, Item> items;
    std::atomic<std::int64_t> lastSeen{nowMs()};
    std::atomic<std::int32_t> announced{0};

    void put(std::int32_t number, const Item& item)
    {
        {
            std::lock_guard lock(mutex);
            items.insert_or_assign(number, item);
        }
        lastSeen.store(nowMs());
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex);
        return items.size();
    }
    QList<Item> list()
    {
        std::lock_guard lock(mutex);
        QList<Item> out;
        out.reserve(static_cast<qsizetype>(items.size()));
        for (const auto& [number, item] : items)
            out.append(item);
        return out;
    }
    bool has(std::int32_t number)
    {
        std::lock_guard lock(mutex);
        return items.contains(number);
    }
};

class FaultCollector : public arvion::torvel::properties::FaultSubscriber
{
public:
    explicit FaultCollector(std::shared_ptr<Collected<Fault>> collected) : m_collected(std::move(collected)) {}
    void faultReceived(const Fault& fault) override
    {
        m_collected->put(fault.faultNumber, fault);
        m_collected->announced.store(fault.faultCount);
    }

private:
    std::shared_ptr<Collected<Fault>> m_collected;
};

class BatteryCollector : public arvion::torvel::properties::BatteryFaultSubscriber
{
public:
    explicit BatteryCollector(std::shared_ptr<Collected<BMSErrorRowPerFlag>> collected)
        : m_collected(std::move(collected))
    {
    }
    void batteryFaultReceived(const BMSErrorRowPerFlag& row) override { m_collected->put(row.number, row); }

private:
    std::shared_ptr<Collected<BMSErrorRowPerFlag>> m_collected;
};

// Sleeps and checks until `complete`, the silence limit, a disconnect or the stop.
template <typename Item, typename Complete>
void await(Collected<Item>& collected, arvion::torvel::Torvel& torvel, DiagnosisTaskContext& context,
           std::chrono::milliseconds poll, std::chrono::milliseconds silence, Complete complete)
{
    for (;;) {
        if (!context.sleepFor(poll)) {
            DiagnosisTaskContext::print(QStringLiteral("Reading stopped: the diagnosis page has gone"), true);
            return;
        }
        if (complete())
            return;
        if (nowMs() - collected.lastSeen.load() >= silence.count())
            return;
        if (!torvel.getStatus().isBrainUSBConnected())
            return;
    }
}

} // namespace

QList<Fault> TorvelFaultCollection::readFaults(arvion::torvel::Torvel& torvel, DiagnosisTaskContext& context,
                                               const Timings& timings)
{
    auto collected = std::make_shared<Collected<Fault>>();
    DiagnosisTaskContext::print(QStringLiteral("Reading Faults"), false);
    auto subscriber = std::make_shared<FaultCollector>(collected);
    auto& memory = torvel.getFaultMemory();
    memory.addSubscriber(subscriber);
    try {
        // Blocks for the count answer (bounded by the link's answer wait), then queues the read.
        torvel.readFaultMemory();
        await(*collected, torvel, context, timings.poll, timings.faultSilence, [&] {
            const auto announced = collected->announced.load();
            return announced >= 1 && static_cast<std::size_t>(announced) == collected->size();
        });
    } catch (...) {
        memory.removeSubscriber(subscriber.get());
        throw;
    }
    memory.removeSubscriber(subscriber.get());

    const std::int32_t announced = collected->announced.load();
    const std::size_t received = collected->size();
    utility::OutputConsole::toStandardOutput(QStringLiteral("count: ") + QString::number(announced)
                                             + QStringLiteral("  we got: ") + QString::number(received));
    if (received < static_cast<std::size_t>(std::max(announced, 0))) {
        for (std::int32_t number = 1; number < announced; ++number)
            if (!collected->has(number))
                utility::OutputConsole::toStandardOutput(QStringLiteral("fault: ") + QString::number(number)
                                                         + QStringLiteral(" is missing"));
    }
    DiagnosisTaskContext::print(QStringLiteral("Finished Reading Faults"), false);
    return collected->list();
}

QList<BMSErrorRowPerFlag> TorvelFaultCollection::readBatteryFaults(arvion::torvel::Torvel& torvel,
                                                                   DiagnosisTaskContext& context, const Timings& timings)
{
    auto collected = std::make_shared<Collected<BMSErrorRowPerFlag>>();
    DiagnosisTaskContext::print(QStringLiteral("Reading Battery Faults"), false);
    auto subscriber = std::make_shared<BatteryCollector>(collected);
    auto& memory = torvel.get_bms_error_memory();
    memory.addSubscriber(subscriber);
    try {
        torvel.read_bms_error_memory();
        await(*collected, torvel, context, timings.poll, timings.batterySilence,
              [&memory] { return memory.isComplete(); });
    } catch (...) {
        memory.removeSubscriber(subscriber.get());
        throw;
    }
    memory.removeSubscriber(subscriber.get());
    DiagnosisTaskContext::print(QStringLiteral("Finished Reading Battery Faults"), false);
    return collected->list();
}

} // namespace gantrel::basic::controllers
