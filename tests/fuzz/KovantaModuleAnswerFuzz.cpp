// Kovanta parameter answers as the module core takes them: the input is a series of frames (an
// id selector byte, a length byte, then the data bytes), put on the bus as soon as the module
// sends a request. A batch read of three parameters (short, long and one whose value fills a
// long frame) and a waiting execute see them through the module's answer listener, beside
// heart-beats, status frames and authenticated answers that cannot be deciphered.
// fuzz-links: gantrel_kovanta gantrel_test_support_kovanta
#include "SilentConsole.h"
#include "kovanta/KovantaModule.h"
#include "kovanta/parameters/Parameters.h"
#include "kovanta/parameters/Reader.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/kovanta/SimulatedKovantaBike.h"
#include "support/kovanta/TestKovantaModule.h"
#include "support/kovanta/TestKovantaParameter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

using namespace gantrel;
using gantrel::kovanta::DeviceRole;
using gantrel::kovanta::KovantaModule;
using gantrel::test::LoopbackCANif;
using gantrel::test::kovanta::SimulatedKovantaBike;
using gantrel::test::kovanta::TestKovantaModule;
using gantrel::test::kovanta::TestKovantaParameter;

namespace {

// The battery's clear and authenticated answers, its heart-beat, its status frame, anything else.
constexpr std::int32_t Ids[] = {0x423, 0x443, 0x323, 0x343, 0x713, 0x613, 0x123};

struct Rig
{
    Rig()
    {
        fuzz::SilentConsole::install();
        tool = std::make_shared<LoopbackCANif>(test::LoopbackBus::create(), [] {
            auto options = SimulatedKovantaBike::kovantaEnd();
            options.dispatcherThreads = 1;
            return options;
        }());
        module = KovantaModule::create<TestKovantaModule>(DeviceRole::BATTERY);
        module->setClock([] { return std::int64_t{1'700'000'000'000}; });
        KovantaModule::Timings timings;
        timings.requestPause = std::chrono::milliseconds(0);
        timings.batchWaitPerRequestMs = 2;
        timings.batchPasses = 1;
        module->setTimings(timings);
        module->setCANIf(tool);
        tool->setWriteFilter([this](const connectivity::CANMessage &) {
            std::vector<connectivity::CANMessage> now;
            {
                std::lock_guard lock(mutex);
                now.swap(pending);
            }
            for (const auto &frame : now)
                tool->receiveFromBus(frame);
            return LoopbackCANif::WriteOutcome::Drop;
        });
        const std::uint8_t beat[] = {5, 0x80, 2, 1, 0, 0x12, 0};
        module->handleHeartBeat(kovanta::HeartBeat(std::span<const std::uint8_t>(beat)), 1'700'000'000'000);
        module->waitUntilQuiet();
        module->registerSubscriber<QByteArray>(this, module->frameKey(), [](const QByteArray &) {});
    }

    std::shared_ptr<LoopbackCANif> tool;
    std::shared_ptr<TestKovantaModule> module;
    std::mutex mutex;
    std::vector<connectivity::CANMessage> pending; // put on the bus with the next request
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Rig rig;
    static const TestKovantaParameter shortValue(0x20, 2);
    static const TestKovantaParameter longValue(0x21, 9);
    static const TestKovantaParameter fullFrame(0x22, 60);

    std::vector<connectivity::CANMessage> frames;
    for (std::size_t at = 0; at + 2 <= size && frames.size() < 32;) {
        const std::int32_t id = Ids[data[at] % std::size(Ids)];
        const std::size_t length = std::min<std::size_t>(data[at + 1] % 65, size - at - 2);
        frames.emplace_back(id, std::span<const std::uint8_t>(data + at + 2, length));
        at += 2 + length;
    }
    const auto arm = [&] {
        std::lock_guard lock(rig.mutex);
        rig.pending = frames;
    };

    arm();
    kovanta::parameters::Parameters set = kovanta::parameters::Reader().add(shortValue, longValue, fullFrame).build();
    rig.module->readParameters(set);
    for (const auto *p : {&shortValue, &longValue, &fullFrame})
        (void)set.getReadValue(*p);
    arm();
    rig.module->executeParameter(longValue, kovanta::parameters::Value{}, true, 2);
    rig.tool->waitUntilDelivered();
    return 0;
}
