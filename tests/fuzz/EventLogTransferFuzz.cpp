// A display answering the event-log reader with arbitrary frames: the input is cut into frames
// (one byte: channel and length, then the payload), which a scripted peer sends for every
// request. The reader ends (success or failure) without reading past any payload.
// fuzz-links: gantrel_quorra gantrel_test_support_quorra
// fuzz-share: 4
#include "fuzz/SilentConsole.h"
#include "quorra/eventlog/LogReader.h"
#include "support/connectivity/LoopbackCANif.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Answers each request with the next frames of the script.
class ScriptedDisplay : public gantrel::connectivity::CANMessageListener
{
public:
    ScriptedDisplay(std::shared_ptr<gantrel::test::LoopbackCANif> end,
                    std::vector<gantrel::connectivity::CANMessage> frames)
        : m_end(std::move(end)), m_frames(std::move(frames))
    {
        m_end->addMessageListener(this, {0x465});
    }
    ~ScriptedDisplay() override { m_end->removeMessageListener(this); }

    void receiveCANMessage(const gantrel::connectivity::CANMessage &) override
    {
        for (int i = 0; i < 4 && m_next < m_frames.size(); ++i)
            m_end->writeImpl(m_frames[m_next++]);
    }

private:
    std::shared_ptr<gantrel::test::LoopbackCANif> m_end;
    std::vector<gantrel::connectivity::CANMessage> m_frames;
    std::size_t m_next = 0; // one dispatcher thread on this end
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    std::vector<gantrel::connectivity::CANMessage> frames;
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t head = data[at++];
        const std::size_t length = std::min<std::size_t>(head & 0x0F, size - at);
        const std::int32_t id = (head & 0x80) ? 0x475 : 0x455;
        frames.emplace_back(id, std::span<const std::uint8_t>(data + at, length));
        at += length;
    }
    gantrel::test::LoopbackCANif::Options options;
    options.dispatcherThreads = 1;
    auto [tool, display] = gantrel::test::LoopbackCANif::createPair(options);
    ScriptedDisplay peer(display, std::move(frames));
    gantrel::quorra::eventlog::LogReader::Timings timings;
    timings.infoTimeout = timings.sectorStartTimeout = timings.sectorEndTimeout = timings.chunkTimeout =
        timings.strayQuietTime = timings.strayDrainLimit = std::chrono::milliseconds(2);
    timings.maxCompletionPasses = 2;
    gantrel::quorra::eventlog::LogReader reader(tool, timings);
    // An answer can announce thousands of sectors, each waited for in turn: one input gets at
    // most half a second, then the read is cancelled (which ends it as a failure).
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(500), [&] { return done; }))
            reader.cancel();
    });
    reader.read(nullptr, {});
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    (void)reader.getLogs();
    return 0;
}
