// Answer frames as the module base takes them while it reads: the input is a series of frames
// (an id selector byte, a length byte, then the data bytes), put on the bus as soon as the module
// sends its first request. A batch read, a single read and a factory-test read each see them
// through the request engine, beside heart-beats and key frames reaching the module itself.
// fuzz-links: gantrel_quorra gantrel_test_support_quorra
// fuzz-share: 4
#include "support/connectivity/LoopbackCANif.h"
#include "fuzz/SilentConsole.h"
#include "support/quorra/TestQuorraModule.h"

#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

using namespace gantrel;
using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::TestQuorraModule;

namespace {

// Answer ids (plain, authenticated, factory-test), the heart-beat, a key frame, anything else.
constexpr std::int32_t Ids[] = {0x331, 0x431, 0x3E1, 0x711, 0x621, 0x123};

constexpr AccessByteParam H{"H", 0x10, "H", 0x14};
constexpr AccessByteParam BB{"BB", 0x11, "BB", 0x14};
constexpr AccessByteParam I{"I", 0x12, "I", 0x14};
constexpr AccessByteFCTParam Fct{"Fct", 0x10, "H", 0x14};

struct Rig
{
    Rig()
    {
        gantrel::fuzz::SilentConsole::install();
        std::tie(tool, bus) = LoopbackCANif::createPair({.dispatcherThreads = 1});
        module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, QorCANMessage::CANID::MotorHeartbeat);
        module->setClock([] { return std::int64_t{1'700'000'000'000}; });
        module->setTimings({.requestPauseMs = 0,
                            .batchWaitPerRequestMs = 2,
                            .batchPasses = 1,
                            .singleReadTimeoutMs = 2,
                            .singleReadTries = 1,
                            .fctReadTimeoutMs = 2,
                            .fctReadTries = 1});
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
    }
    void status(std::uint8_t s)
    {
        const std::uint8_t beat[] = {3, 2, 1, 0, 2, 0, s};
        module->handleHeartBeat(HeartBeat(std::span<const std::uint8_t>(beat)));
        module->waitUntilQuiet();
    }

    std::shared_ptr<LoopbackCANif> tool;
    std::shared_ptr<LoopbackCANif> bus;
    std::shared_ptr<TestQuorraModule> module;
    std::mutex mutex;
    std::vector<connectivity::CANMessage> pending; // put on the bus with the next request
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Rig rig;
    static const impl::UnsignedIntegerParameter::Readable h(H);
    static const impl::UnsignedIntegerParameter::Readable bb(BB);
    static const impl::UnsignedIntegerParameter::Readable i(I);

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

    rig.status(0x00);
    arm();
    Parameters set{Reader().add(h).add(bb).add(i)};
    rig.module->readParameters(set);
    arm();
    rig.module->readParameter(BB);
    rig.status(0x06);
    arm();
    rig.module->readFCTParameter(Fct);
    rig.tool->waitUntilDelivered();
    return 0;
}
