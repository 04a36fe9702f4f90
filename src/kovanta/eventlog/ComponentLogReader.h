#pragma once
// Transfers the event log of one Kovanta module over CAN: its layout (GetEventLogInfo), the
// state of its blocks (GetEventLogBlockInfo, seven entries a request) and the bytes of one block.
// A block comes as 16-bit numbered chunks of 62 bytes in the module's 64-byte EventLogData
// frames after GetEventLogBlock; chunks that did not arrive are asked for again with
// GetEventLogChunks, up to 27 a request.
//
// Threads: every operation blocks the calling worker; a stop of that worker ends each wait at
// once (utility::InterruptedError). Chunks arrive on the interface's dispatcher threads and
// are stored under a lock into a store made once per block (nothing is allocated per frame);
// the frame listener is registered before a request goes out and removed before a transfer
// returns, and a frame that still reaches it afterwards is dropped.
#include "connectivity/CANMessageListener.h"
#include "kovanta/eventlog/LogBlockInfo.h"
#include "kovanta/eventlog/LogInfo.h"
#include "kovanta/parameters/impl/IntegerParameter.h"
#include "kovanta/parameters/impl/RawByteArrayParameter.h"

#include <QByteArray>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::kovanta {
class KovantaModule;
}

namespace gantrel::kovanta::eventlog {

class ComponentLogReader
{
public:
    static constexpr std::size_t ChunkSize = 62;
    static constexpr std::size_t FrameSize = 64;
    static constexpr std::size_t MaxChunksPerRequest = 27;
    static constexpr std::size_t BlockInfoEntries = 7;

    struct Timings
    {
        int infoTries = 5;
        std::chrono::milliseconds infoTimeout{1000};
        int blockInfoRequests = 5;
        std::chrono::milliseconds blockInfoTimeout{1000};
        // Before each block-info request and each repair attempt.
        std::chrono::milliseconds pause{20};
        int repairAttempts = 200;
        // A transfer waits max(chunkWaitMinimum, chunkWaitPerChunk x expected), looking every chunkPoll.
        std::chrono::milliseconds chunkWaitMinimum{1000};
        std::chrono::milliseconds chunkWaitPerChunk{20};
        std::chrono::milliseconds chunkPoll{50};
    };

    // The module's four event-log operations (every catalog has them).
    struct Operations
    {
        const parameters::impl::RawByteArrayParameter::Executable *info;
        const parameters::impl::RawByteArrayParameter::Executable *blockInfo;
        const parameters::impl::IntegerParameter::Executable *block;
        const parameters::impl::RawByteArrayParameter::Executable *chunks;
    };

    ComponentLogReader(std::shared_ptr<KovantaModule> module, Operations operations, std::int32_t eventLogDataId);
    ComponentLogReader(std::shared_ptr<KovantaModule> module, Operations operations, std::int32_t eventLogDataId,
                       Timings timings);
    ~ComponentLogReader();
    ComponentLogReader(const ComponentLogReader &) = delete;
    ComponentLogReader &operator=(const ComponentLogReader &) = delete;

    // None when the module is not APP_CONNECTED (nothing sent) or no usable answer came in
    // the tries.
    std::optional<LogInfo> fetchInfo();
    // The block entries collected in at most blockInfoRequests requests, highest counter first.
    std::vector<LogBlockInfo> fetchBlocksInfo(const LogInfo &info);
    // The block's blockSize bytes. Throws LogTransferError "Not connected to CAN interface" or
    // "Failed to retrieve all chunks for block <i> after <n> attempts".
    QByteArray readBlockBytes(const LogBlockInfo &block);

    // How long a transfer waits for `expected` chunks.
    static std::chrono::milliseconds chunkWait(std::size_t expected, const Timings &timings);
    // The request frames, for tests and the simulated modules.
    static QByteArray blockInfoRequest(const std::vector<std::uint16_t> &blockIndexes);
    static QByteArray chunkRequest(std::uint16_t blockIndex, const std::vector<std::uint16_t> &chunkIndexes);

    const std::shared_ptr<KovantaModule> &module() const { return m_module; }

private:
    class Listener;
    // The chunks of the block being read: their bytes and which arrived, made once per block.
    struct Store
    {
        std::vector<std::array<std::uint8_t, ChunkSize>> chunks;
        std::vector<std::uint8_t> received; // 1: arrived at some transfer of this block
        std::vector<std::uint8_t> thisTransfer; // 1: arrived during the transfer under way
        std::size_t receivedCount = 0;
        std::size_t transferCount = 0;
    };

    // One transfer: the whole block (no list) or up to 27 of the missing chunks.
    void readBlockChunks(std::uint16_t blockIndex, std::size_t totalChunks,
                         const std::vector<std::uint16_t> *missing);
    void storeChunk(std::span<const std::uint8_t> frame);
    // Pauses; InterruptedError when the worker is asked to stop.
    static void pause(std::chrono::milliseconds duration);

    const std::shared_ptr<KovantaModule> m_module;
    const Operations m_operations;
    const std::int32_t m_dataId;
    const Timings m_timings;
    std::unique_ptr<Listener> m_listener;

    std::mutex m_mutex;
    std::condition_variable_any m_arrived;
    Store m_store;
    bool m_storing = false;
};

} // namespace gantrel::kovanta::eventlog
