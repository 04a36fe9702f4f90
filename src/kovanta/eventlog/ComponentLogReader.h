#pragma once
// Transfers the event log of one Kovanta module over CAN: its layout (GetEventLogInfo), the
// state of its blocks (GetEventLogBlockInfo, seven entries a request) and the bytes of one block.
// A block comes as 16-bit numbered chunks of 62 bytes in the module's 64-byte EventLogData
// frames after GetEventLogBlock; chunks that did not arrive are asked for again with
// GetEventLogChunks, up to 27 a request.
//
// Chunk frames carry no block number, so a late copy of another block's chunk looks like one
// of the block being read. The reader therefore takes a chunk only for the transfer under way
// and only for an index that transfer asked for. A read counts at once only when nothing in it
// was doubtful; it is doubtful when chunks had to be asked for again, when an index came with
// two different contents (that chunk is then asked for again), or when an index came that an
// earlier read asked for and never got (a copy of it may still have been on its way). A
// doubtful read counts only once a second read gives the same bytes, or a later read is free of
// doubt. The module's answer has no end mark: the whole-block transfer closes only once the
// link has fallen quiet after its answer (no chunk frame for answerQuietTime), even when every
// index already came, since an unasked copy can arrive ahead of the own one and the own copy
// then comes last; it meets the unasked one in the transfer, the two contents differ and the
// chunk is asked for again. A repair transfer closes when every asked index came, when as many
// frames came as it asked for, or when the link falls quiet after its answer, so that a module
// answering other chunks than asked does not hold each repair for its whole wait. A transfer
// closes only once every frame that reached the interface before its last chunk has been
// handed to the reader (the interface's dispatcher threads can deliver a chunk after later
// ones), and a transfer that saw a copy answering nothing (more frames than asked, two contents
// for one index, a possible late copy) stays open until the link falls quiet for
// strayQuietTime, so the asked copy the module may still be sending meets the unasked one in
// the same transfer. After a read that asked for chunks again or saw more frames than chunks,
// the link is let fall quiet before the next request, so that late copies go nowhere. A clean
// read (each chunk once, nothing asked again) needs no second read; it waits only for its
// answer to end. A doubtful block is read at most blockReads times; when no two reads agree,
// the read fails. An unasked copy in place of an own chunk that was lost cannot be told apart.
//
// Threads: every operation blocks the calling worker; a stop of that worker ends each wait at
// once (utility::InterruptedError). Chunks arrive on the interface's dispatcher threads and
// are stored under a lock into a store made once per block (nothing is allocated per frame);
// the frame listener is registered before a block's first request goes out and removed before
// readBlockBytes returns, and a frame that still reaches it afterwards is dropped.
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
#include <span>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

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
        // A transfer's answer is over once no chunk frame has come for this long after it began.
        std::chrono::milliseconds answerQuietTime{20};
        // After a read that asked for chunks again or saw more frames than chunks: wait until no
        // chunk frame has come for strayQuietTime, at most strayDrainLimit.
        std::chrono::milliseconds strayQuietTime{100};
        std::chrono::milliseconds strayDrainLimit{2000};
        // Reads of a block in one readBlockBytes, for a doubtful read to be confirmed.
        int blockReads = 3;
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
    // The block's blockSize bytes. Throws LogTransferError "Not connected to CAN interface",
    // "Failed to retrieve all chunks for block <i> after <n> attempts", or "Reads of block <i>
    // did not agree in <n> reads".
    QByteArray readBlockBytes(const LogBlockInfo &block);

    // How long a transfer waits for `expected` chunks.
    static std::chrono::milliseconds chunkWait(std::size_t expected, const Timings &timings);
    // The request frames, for tests and the simulated modules.
    static QByteArray blockInfoRequest(const std::vector<std::uint16_t> &blockIndexes);
    static QByteArray chunkRequest(std::uint16_t blockIndex, const std::vector<std::uint16_t> &chunkIndexes);

    const std::shared_ptr<KovantaModule> &module() const { return m_module; }

private:
    class Listener;
    // The chunks of the block being read, made once per block, and what one read of it saw.
    struct Store
    {
        std::vector<std::array<std::uint8_t, ChunkSize>> chunks;
        std::vector<std::uint8_t> received;     // 1: held, from some transfer of this read
        std::vector<std::uint8_t> wanted;       // 1: asked for by the transfer under way
        std::vector<std::uint8_t> thisTransfer; // 1: arrived during the transfer under way
        std::size_t receivedCount = 0;
        std::size_t transferCount = 0;
        std::size_t transferExpected = 0; // indexes the transfer under way waits for
        std::size_t frames = 0;     // chunk frames since the read began
        std::size_t transferFrames = 0; // chunk frames during the transfer under way
        bool differing = false;     // an index came with two different contents
        bool possibleStray = false; // an index came that an earlier read still had copies of on their way
        bool transferDoubt = false; // either of the two came in the transfer under way
    };
    // Copies per index that may still come, for the reads after the one that asked for them:
    // requests of the read under way naming the index and copies that came for them, and the
    // copies earlier reads may still get with the block they came from (MixedOrigin: from more
    // than one). Kept across blocks (the log's blocks share one size).
    static constexpr std::int32_t MixedOrigin = -1;
    struct Pending
    {
        std::vector<std::uint8_t> askedNow;
        std::vector<std::uint8_t> answeredNow;
        std::vector<std::uint8_t> askedBefore;
        std::vector<std::int32_t> origin;
        std::int32_t block = MixedOrigin; // the block of the read under way
    };
    struct Read
    {
        bool complete = false;
        bool doubtful = false;
        bool regular = false; // nothing asked again and exactly one frame per chunk
        int repairs = 0;
        QByteArray bytes;
    };

    // One read: the whole block, then repair transfers for what is missing.
    Read readOnce(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total);
    void beginRead(std::uint16_t blockIndex, std::size_t total);
    // One transfer: the whole block (no list) or up to 27 of the missing chunks.
    void readBlockChunks(std::uint16_t blockIndex, std::size_t totalChunks,
                         const std::vector<std::uint16_t> *missing);
    void storeChunk(std::span<const std::uint8_t> frame);
    // Stores an asked index's copy (under the lock); true when it completes the transfer.
    bool takeChunk(std::size_t index, std::span<const std::uint8_t> data);
    // Waits until no chunk frame has come for the quiet time (bounded; ends on a stop).
    void drainStrays();
    // Waits until every frame the interface received so far has reached the store (bounded by
    // the transfer's chunk wait: past it, the read is doubtful; ends on a stop).
    void awaitEarlierFrames(connectivity::CANif &canIf, std::size_t expected);
    // The interface, connected; throws "Not connected to CAN interface" otherwise.
    std::shared_ptr<connectivity::CANif> connectedInterface(std::uint16_t blockIndex) const;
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
    Pending m_pending;
    bool m_listening = false; // a block is being read
    bool m_storing = false;   // a transfer is under way
    std::chrono::steady_clock::time_point m_lastFrame;
};

} // namespace gantrel::kovanta::eventlog
