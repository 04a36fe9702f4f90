#pragma once
// The event memory of a simulated Kovanta component: it answers the component's event-log
// operations (layout, block states, whole blocks and listed chunks) and sends a block's
// 62-byte chunks on the role's 64-byte EventLogData frames. Scripted faults: chunks lost on
// their first sending or always, chunks sent twice or in reverse order, chunks with indexes
// past the block, frames of a foreign id or the wrong size, no chunks at all; and chunks of
// another block inside a block's answer: one held back and sent late, ahead of the answer to
// the next block asked for, or chunks of the block asked for before repeated at the start of
// every block's answer, or of each chunk a request lists; frames spaced by a pause, or the last
// frame of a block's answer sent after a pause; chunks lost from block answers only; chunk
// requests answered with one fixed chunk.
#include "support/kovanta/SimulatedKovantaComponent.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace gantrel::test::kovanta {

class SimulatedKovantaEventLog
{
public:
    struct Block
    {
        std::uint16_t index = 0;
        std::uint8_t state = 0xE0; // FULL
        std::uint8_t format = 1;
        std::uint32_t counter = 0;
        QByteArray bytes; // padded with 0xFF to the block size
    };
    // One chunk of one block.
    struct ChunkOf
    {
        std::uint16_t block = 0;
        int chunk = 0;
        auto operator<=>(const ChunkOf &) const = default;
    };
    struct Faults
    {
        std::set<int> lostOnce; // chunk indexes lost the first time they are sent
        std::set<int> lostAlways;
        bool duplicate = false;
        bool reverse = false;
        bool strays = false;  // each sending adds chunks with indexes past the block
        bool foreign = false; // each sending adds frames of another id and short frames
        bool noChunks = false;
        std::set<ChunkOf> lostFirst; // lost the first time that block's chunk is sent
        // Held back the first time it is sent, and sent just ahead of the answer to the next
        // request for another block.
        std::set<ChunkOf> late;
        // Every answer to a block request starts with these chunks of the block asked for before.
        std::set<int> previous;
        // A pause between two frames of an answer, as a busy bus spaces them.
        std::chrono::milliseconds frameGap{0};
        // When 0 or more: every chunk request is answered with this chunk alone, whatever it lists.
        int onlyChunk = -1;
        // Never sent in answers to block requests (chunk requests still bring them).
        std::set<int> lostInBlockAnswers;
        // The last frame of a block's answer goes out this long after the others, from the
        // component's sender thread (the module answers later requests meanwhile).
        std::chrono::milliseconds lastFrameGap{0};
        // Each chunk a chunk request lists comes first as the copy of the block asked for before.
        bool repairsStrayFirst = false;
    };

    // Installs the handlers on the component (its role decides the EventLogData message).
    SimulatedKovantaEventLog(SimulatedKovantaComponent &component, std::uint32_t blockSize,
                             std::uint32_t numberOfBlocks, std::vector<Block> blocks);
    // Removes the handlers, waiting for a call in flight on the dispatcher thread.
    ~SimulatedKovantaEventLog();
    SimulatedKovantaEventLog(const SimulatedKovantaEventLog &) = delete;
    SimulatedKovantaEventLog &operator=(const SimulatedKovantaEventLog &) = delete;

    void setFaults(const Faults &faults);
    // The argument bytes of every GetEventLogChunks request, in order.
    std::vector<QByteArray> chunkRequests() const;
    int blockRequests(std::uint16_t index) const;
    int blockInfoRequests() const;
    // Frames held back by lastFrameGap and not yet sent.
    int framesStillToCome() const { return m_stillToCome->load(); }

    // A block of the given size: a 32-byte header, then the records, the rest 0xFF.
    static QByteArray blockOf(std::uint32_t blockSize, const std::vector<QByteArray> &records);

private:
    QByteArray blockInfoAnswer(const QByteArray &argument);
    void sendChunks(std::uint16_t blockIndex, std::vector<int> indexes, bool blockRequest);
    void sendChunk(const Block &block, int index);
    const Block *find(std::uint16_t index) const;

    SimulatedKovantaComponent &m_component;
    const std::uint32_t m_blockSize;
    const std::uint32_t m_numberOfBlocks;
    const std::vector<Block> m_blocks;
    const SimulatedKovantaComponent::Messages m_data;
    mutable std::mutex m_mutex;
    Faults m_faults;
    std::set<int> m_sentOnce;
    std::set<ChunkOf> m_sentFirst;
    std::vector<ChunkOf> m_heldBack;
    int m_lastBlock = -1;     // the block asked for last
    int m_previousBlock = -1; // the one asked for before that (another block)
    std::vector<QByteArray> m_chunkRequests;
    std::vector<int> m_blockRequests;
    int m_blockInfoRequests = 0;
    // Shared with the sends scheduled on the component, which may outlive this object.
    std::shared_ptr<std::atomic<int>> m_stillToCome = std::make_shared<std::atomic<int>>(0);
};

} // namespace gantrel::test::kovanta
