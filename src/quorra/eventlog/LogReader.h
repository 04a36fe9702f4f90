#pragma once
// Reads the whole event-log memory of a Quorra display over its event-log channel: the memory
// info (oldest and newest of eight ring sectors), then each sector from the newest back to the
// oldest. A sector arrives as numbered chunks of six bytes; chunks that did not arrive are asked
// for again, three per request. Each assembled sector is cut into 32-byte records (from byte 32
// on, the first 32 being the display's header), which become Log objects, newest first.
//
// Channel: requests on DispEventLogCtrlReq (0x465), responses on DispEventLogCtrlResp (0x455),
// chunks on DispEventLogData (0x475); all plain frames, multi-byte fields little-endian.
//
// Chunks carry no sector, so a late answer to an earlier request looks like a chunk of the
// sector being read. The reader therefore takes a chunk only for the sector request under way
// (one that comes before that sector's SECTOR_START is kept until that tells the sector's
// length), only for an index of that sector and only with all the bytes its place needs; before looking for missing chunks it waits
// until every frame that came before SECTOR_END has been handed over, so a chunk a dispatcher
// thread still holds is not asked for again. After an attempt that asked for chunks again (or went wrong
// otherwise) it lets the link fall quiet before the next request, so late answers go nowhere.
// A sector whose transfer may still hold a stray chunk - one index came twice with different
// bytes, an index that an earlier request had asked for arrived, or chunks had to be asked for
// again and not every record carries a matching check value - counts only once a second read
// gives the same bytes (or a later read is free of all that). SECTOR_START answers are numbered
// as they come; one that answers an earlier sector request is passed over unless it names the
// sector asked for, so a late "no such sector" never empties the next sector. So a read gives
// exactly the sectors the display holds, or fails.
//
// One reader serves one run. read() blocks its caller (a worker thread, never the UI thread)
// until the run ends; the outcome goes to the progress notifier, and the records read so far
// stay available through getLogs() (also while the run goes on, from any thread). cancel()
// may be called from any thread: the run stops at its next check, its waits end at once, and
// it finishes as failed. A stop request of the calling WorkerThread does the same.
//
// Threads: the listener runs on the interface's dispatcher threads and touches only the chunk
// store (with its acceptance window), the missing-chunk waits and the response mailbox, each
// under its own lock, and the time of the last frame (atomic). It does not allocate per chunk.
#include "connectivity/CANMessageListener.h"
#include "quorra/QorCANMessage.h"
#include "quorra/eventlog/Log.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/ProgressNotifier.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gantrel::connectivity {
class CANif;
}

namespace gantrel::quorra::eventlog {

class LogReader
{
public:
    // Request codes (first payload byte; the code is the position).
    enum class EventLogCmdReq : std::uint8_t { NA, GET_INFO, GET_SECTOR, GET_CHUNKS };
    // Response codes (first payload byte).
    enum class EventLogCmdResp : std::uint8_t { NA, INFO, NOT_USED1, NOT_USED2, SECTOR_START, SECTOR_END };

    // The lowest display application firmware from which callers read the log: 2.4-RC3.
    static const std::int64_t FIRST_SUPPORTED_FW_VERSION;

    static constexpr std::uint16_t NoSector = 0xFFFF;
    static constexpr std::uint16_t NoChunk = 0xFFFF;
    static constexpr std::size_t ChunkSize = 6;
    static constexpr std::size_t HeaderSize = 32;

    // Waits and retry limits; tests pass shorter ones.
    struct Timings
    {
        std::chrono::milliseconds infoTimeout{100};
        std::chrono::milliseconds sectorStartTimeout{100};
        std::chrono::milliseconds sectorEndTimeout{2000};
        std::chrono::milliseconds chunkTimeout{100};
        // Before the next sector request after an attempt that asked for chunks again or went
        // wrong: wait until no frame has come for strayQuietTime, at most strayDrainLimit.
        std::chrono::milliseconds strayQuietTime{100};
        std::chrono::milliseconds strayDrainLimit{2000};
        int infoAttempts = 3;
        int sectorAttempts = 3;
        int maxCompletionPasses = 10000;
    };

    using Consumer = std::function<void(const QList<Log> &sectorLogs)>;

    explicit LogReader(std::shared_ptr<connectivity::CANif> can);
    LogReader(std::shared_ptr<connectivity::CANif> can, Timings timings);
    ~LogReader();
    LogReader(const LogReader &) = delete;
    LogReader &operator=(const LogReader &) = delete;

    // Reads the memory; returns (and reports through `notifier`, which may be null) whether the
    // whole memory was read. `consumer` (may be empty) receives each sector's records, newest
    // first, right after the sector is read. Both are called on the calling thread.
    bool read(utility::ProgressNotifier *notifier, const Consumer &consumer);

    // Every record read so far in this run, in the order the sectors were read.
    QList<Log> getLogs() const;

    // Asks the run to stop (cooperative): no further request is sent and every wait ends.
    void cancel();

    bool isInProgress() const { return m_inProgress.load(); }
    bool isFinished() const { return m_finished.load(); }

    // The sector list for the memory info (oldest, newest): newest back to oldest around the
    // eight-sector ring, stopping after the oldest.
    static std::vector<std::uint16_t> sectorList(std::uint16_t oldest, std::uint16_t newest);

private:
    class Listener;
    friend class Listener;

    // The most chunks a sector can have (its length is a u16).
    static constexpr std::size_t MaxChunks = (0xFFFF + ChunkSize - 1) / ChunkSize;

    struct Chunk
    {
        std::array<std::uint8_t, ChunkSize> data{};
    };

    // One attempt's sector bytes (empty for a missing or empty sector) and whether they still
    // need a second read that agrees before they count.
    struct SectorRead
    {
        std::vector<std::uint8_t> image;
        bool needsConfirmation = false;
    };

    bool exit(bool success);
    bool runSteps(const Consumer &consumer);
    std::optional<std::pair<std::uint16_t, std::uint16_t>> fetchInfo();
    // A sector's records, once a read of it counts; none after too many failed attempts.
    std::optional<QList<Log>> readSector(std::uint16_t sector);
    std::optional<SectorRead> fetchSector(std::uint16_t sector);
    void fetchMissingChunks(const std::vector<std::uint16_t> &missing);
    // True when every frame of the message was written.
    bool sendCanMessage(const QorCANMessage &message);
    bool running() const;
    // Waits until no frame has come for the quiet time (bounded; ends on cancel or stop).
    void drainStrays();
    static QList<Log> decodeRecords(const std::vector<std::uint8_t> &image);
    // Whether every record of the image carries a check value and it matches.
    static bool everyRecordChecks(const std::vector<std::uint8_t> &image);

    // Responses: every request first drops what is still queued, then takes the answers that
    // come after it, the first of the expected kind (or, when none comes in time, the first).
    // Each SECTOR_START is numbered as it arrives, so one that answers an earlier sector request
    // is passed over unless it names the sector asked for.
    struct Response
    {
        QByteArray payload;
        std::uint64_t startNumber = 0; // SECTOR_START only: 1 for the first of the run
    };
    void clearResponses();
    std::optional<QByteArray> takeResponse(EventLogCmdResp expected, std::chrono::milliseconds timeout);
    bool isStaleStart(const Response &response) const; // under m_responseMutex

    // Listener side.
    void handleResponse(std::span<const std::uint8_t> payload);
    void handleChunk(std::span<const std::uint8_t> payload);
    void noteFrame();

    // Chunk store of the sector attempt under way: opened for `sector` (nothing is taken until
    // its SECTOR_START arrives), closed when the attempt ends.
    void beginAttempt(std::uint16_t sector);
    void endAttempt();
    // An empty sector's attempt saw nothing but its SECTOR_START.
    bool onlyAnswerWasStart() const;
    std::vector<std::uint16_t> missingChunks(std::size_t n) const;
    // Stores one chunk of the open sector; false when it does not belong there. Under m_chunkMutex.
    bool takeChunk(std::uint16_t index, std::span<const std::uint8_t> data);

    std::shared_ptr<connectivity::CANif> m_can;
    const Timings m_timings;
    const QorCANMessage::CANID m_commandRequestId = QorCANMessage::CANID::DispEventLogCtrlReq;
    const QorCANMessage::CANID m_commandResponseId = QorCANMessage::CANID::DispEventLogCtrlResp;
    const QorCANMessage::CANID m_dataReceiveID = QorCANMessage::CANID::DispEventLogData;

    std::atomic<bool> m_inProgress{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_registered{false};
    utility::ProgressNotifier *m_notifier = nullptr;

    mutable std::mutex m_logsMutex;
    QList<Log> m_logs;

    std::mutex m_responseMutex;
    std::condition_variable m_responseCv;
    std::deque<Response> m_responses;
    std::uint64_t m_startsSeen = 0;
    std::uint64_t m_sectorRequestsSent = 0;     // written by the reading thread under the lock
    std::uint16_t m_requestedSector = NoSector; // reading thread only

    std::mutex m_waitsMutex;
    std::map<std::uint16_t, std::shared_ptr<utility::OneTimeCountDownLatch<bool>>> m_missingChunksLocks;

    mutable std::mutex m_chunkMutex;
    std::uint16_t m_windowSector = NoSector; // the sector asked for by the attempt under way
    bool m_windowOpen = false;               // its SECTOR_START has arrived
    std::size_t m_windowLength = 0;          // the length that SECTOR_START gave
    std::size_t m_windowChunks = 0;
    bool m_strayCopy = false;      // a chunk came twice with different bytes, or the length changed
    bool m_possibleStray = false;  // an index that an earlier attempt asked for arrived
    std::size_t m_chunkFrames = 0; // data frames since the attempt began
    std::size_t m_responseFrames = 0;
    std::vector<Chunk> m_chunkBuffer; // by chunk index, MaxChunks slots
    std::bitset<MaxChunks> m_chunkPresent;
    // Per index, for chunks that may still come after their attempt ended: requests naming it
    // in this attempt, copies that came after the first of them, whether one came before it,
    // and the copies earlier attempts may still get (see beginAttempt).
    std::vector<std::uint8_t> m_askedNow;
    std::vector<std::uint8_t> m_answeredNow;
    std::bitset<MaxChunks> m_seenBeforeAsk;
    std::vector<std::uint8_t> m_askedBefore;
    // Chunks kept before SECTOR_START: how many bytes each brought, and past the highest index.
    std::vector<std::uint8_t> m_earlySize;
    std::size_t m_earlyEnd = 0;

    std::atomic<std::int64_t> m_lastFrameNs{0}; // steady clock, any frame of the channel
    bool m_drainFirst = false;                  // reading thread only
    bool m_attemptAsked = false;                // reading thread only

    std::unique_ptr<Listener> m_listener;
};

} // namespace gantrel::quorra::eventlog
