#pragma once
// Transfers the event log of one Kovanta module over CAN: its layout (GetEventLogInfo), the
// state of its blocks (GetEventLogBlockInfo, seven entries a request) and the bytes of one block.
// A block comes as 16-bit numbered chunks of 62 bytes in the module's 64-byte EventLogData
// frames after GetEventLogBlock; chunks that did not arrive are asked for again with
// GetEventLogChunks, up to 27 a request.
//
// Chunk frames carry no block number, so a copy of another block's chunk (late, early or sent
// in a repair's answer) looks like one of the block being read. No timing decides what counts:
// the reader keeps, per block it has read, a digest of each chunk, and a copy whose bytes equal
// another block's chunk at the same index is suspect. A suspect copy never ends a repair and
// gives way to a copy of other bytes for that index (the own one); an index held only by a
// suspect copy is asked for once more, and the read is doubtful. Two different copies of one
// index that neither suspicion settles leave the index missing (it is asked for again); a copy
// that comes after its transfer closed, while the block is still being read, with other bytes
// than the one held does the same. A read counts at once only when nothing in it was doubtful;
// a doubtful read counts once a second read gives the same bytes, unless an index was held by
// a suspect copy got only through repairs in both (they would agree through the same stray).
// The quiet waits are the first guard: the module's answer has no end mark, so a whole-block
// transfer closes only once the link has fallen quiet after its answer (no chunk frame for
// answerQuietTime); a repair closes when its asked indexes came, when as many frames as it
// asked for came (suspect ones not counted), or when the link falls quiet after its answer. A
// transfer closes only once every frame that reached the interface before its last chunk has
// been handed to the reader (the interface's dispatcher threads can deliver a chunk after
// later ones), and one that saw a copy answering nothing stays open until the link falls quiet
// for strayQuietTime. A read that was not clean waits for that quiet too before it is judged,
// so late copies meet it. Repairs that in a row bring none of the asked chunks end the read
// after fruitlessRepairs of them; a doubtful block is read at most blockReads times. A copy of
// bytes no block read so far holds that shows up in the next block's read beside that block's
// own copy puts the block read before in question (takeQuestionedBlocks), and so does a copy
// with other bytes heard after a module's last block (startListeningForLateCopies); the caller
// reads such a block again. Left undecidable: a module that loses an index's own copy in every
// answer, whole block and repair alike, and sends another block's copy of that index in its
// place each time (the frames look exactly like a block whose chunk there equals the other
// block's); and a copy from a block this reader never read, in place of a lost own copy that
// then never comes, or comes only once nothing listens any more.
//
// Threads: every operation blocks the calling worker; a stop of that worker ends each wait at
// once (utility::InterruptedError). Chunks arrive on the interface's dispatcher threads and
// are stored under a lock into a store made once per block (nothing is allocated per frame);
// the frame listener is registered before a block's first request goes out and removed before
// readBlockBytes (or stopListeningForLateCopies) returns, and a frame that still reaches it
// afterwards is dropped.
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
#include <map>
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
        // Repairs in a row that bring none of the chunks still missing end the read.
        int fruitlessRepairs = 3;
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

    // After a module's last block: listens for late copies of it while other work goes on (other
    // modules' reads), then, on stop, until the link has been quiet for strayQuietTime; a copy with
    // other bytes than that block holds puts the block in question. A read stops the listening.
    void startListeningForLateCopies();
    void stopListeningForLateCopies();
    // The blocks whose accepted bytes a later copy put in question (to be read again), once.
    std::vector<std::uint16_t> takeQuestionedBlocks();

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
        std::vector<std::uint8_t> received;          // 1: held, from some transfer of this read
        std::vector<std::uint8_t> wanted;            // 1: asked for by the transfer under way
        std::vector<std::uint8_t> thisTransfer;      // 1: arrived during the transfer under way
        std::vector<std::uint8_t> cleanThisTransfer; // 1: a copy that is not suspect arrived in it
        std::vector<std::uint8_t> suspect;           // 1: the held copy equals another block's chunk there
        std::vector<std::uint8_t> fromWhole;         // 1: the held copy came in a whole-block answer
        std::vector<std::uint8_t> reasked;           // 1: asked for again because only a suspect copy came
        // Per index, the digest of the first copy that matched no other block, and whether a
        // copy of yet other bytes came (one of the two belongs to no block this reader knows).
        std::vector<std::uint64_t> firstUnknown;
        std::vector<std::uint8_t> unexplained;
        std::size_t unexplainedCount = 0;
        // Digests of the other blocks' chunks, index i's in others[othersAt[i] .. othersAt[i + 1]).
        std::vector<std::uint64_t> others;
        std::vector<std::uint32_t> othersAt;
        std::size_t blockSize = 0;
        std::size_t receivedCount = 0;
        std::size_t suspectCount = 0;
        std::size_t transferCount = 0; // asked indexes with a copy that is not suspect
        std::size_t countedFrames = 0; // frames of the transfer under way that are not suspect
        bool wholeTransfer = false;
        std::size_t transferExpected = 0; // indexes the transfer under way waits for
        std::size_t frames = 0;           // chunk frames since the read began
        std::size_t transferFrames = 0;   // chunk frames during the transfer under way
        bool differing = false;           // an index came with two different contents
        bool possibleStray = false;       // an index came that an earlier read still had copies of on their way
        bool knownStray = false;          // a copy equal to another block's chunk came
        bool transferDoubt = false;       // a doubt arose in the transfer under way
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
        // 1: held by a suspect copy that came only through repairs.
        std::vector<std::uint8_t> weak;
    };

    // One read: the whole block, then repair transfers for what is missing.
    Read readOnce(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total);
    void beginRead(std::uint16_t blockIndex, std::size_t blockSize, std::size_t total);
    // One transfer: the whole block (no list) or up to 27 of the missing chunks.
    void readBlockChunks(std::uint16_t blockIndex, std::size_t totalChunks, const std::vector<std::uint16_t> *missing);
    void storeChunk(std::span<const std::uint8_t> frame);
    // Stores an asked index's copy (under the lock); true when it completes the transfer.
    bool takeChunk(std::size_t index, std::span<const std::uint8_t> data, bool suspect);
    // Notes a copy that matches no other block (under the lock).
    void noteUnknown(std::size_t index, std::uint64_t digest);
    void question(std::uint16_t blockIndex);
    // A copy that came outside a transfer while the block is read (under the lock).
    void takeLateChunk(std::size_t index, std::span<const std::uint8_t> data, bool suspect);
    // Whether the bytes equal another block's chunk at that index (under the lock).
    bool matchesOtherBlock(std::size_t index, std::uint64_t digest) const;
    std::uint64_t digest(std::size_t index, std::span<const std::uint8_t> data) const;
    // Keeps the digests of a block's chunks as read, for the reads of the other blocks.
    void remember(std::uint16_t blockIndex, const QByteArray &bytes, std::size_t total);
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
    // The digests of each block's chunks as last read, by block index (under the lock).
    std::map<std::uint16_t, std::vector<std::uint64_t>> m_known;
    std::optional<std::uint16_t> m_lastAccepted;   // the block read last (under the lock)
    std::shared_ptr<connectivity::CANif> m_lateIf; // set while listening for late copies
    std::uint16_t m_lateBlock = 0;
    std::vector<std::uint16_t> m_questioned; // under the lock
};

} // namespace gantrel::kovanta::eventlog
